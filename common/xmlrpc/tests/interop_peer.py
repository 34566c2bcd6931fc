"""Independent XML-RPC peer for the interoperability tests, on Python's standard library.

  interop_peer.py server PORT   serves test methods on 127.0.0.1:PORT (0: a free port),
                                prints "PORT <n>" once listening
  interop_peer.py client URL    calls the C++ server's methods at URL, prints "OK" when
                                every answer is as expected
"""
import sys
import xmlrpc.client
import xmlrpc.server
from xmlrpc.client import Binary, DateTime, Fault


def serve(port):
    server = xmlrpc.server.SimpleXMLRPCServer(("127.0.0.1", port), logRequests=False)
    server.register_introspection_functions()
    server.register_multicall_functions()
    server.register_function(lambda *args: list(args), "echo")
    server.register_function(lambda a, b: a + b, "add")

    def types():
        return {"i": 1, "d": 1.5, "s": "text <&>", "b": True, "list": [1, "a", []],
                "bin": Binary(b"\x00\x01\xff" * 40), "dt": DateTime("20240229T13:05:09"),
                "nested": {"x": [{"y": -2}]}}

    server.register_function(types, "types")

    def fail():
        raise Fault(7, "bad thing")

    server.register_function(fail, "fail")
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


def expect(what, got, wanted):
    if got != wanted:
        raise AssertionError("%s: got %r, wanted %r" % (what, got, wanted))


def expect_fault(what, call, code, text):
    try:
        call()
    except Fault as fault:
        expect(what + " code", fault.faultCode, code)
        expect(what + " string", fault.faultString, text)
        return
    raise AssertionError(what + ": no fault")


def call(url):
    proxy = xmlrpc.client.ServerProxy(url)
    expect("echo", proxy.echo(5, "text <&> 'q'", 1.5, True, False, [1, [2, "x"]], {"a": 1, "b<": {"c": "d"}}),
           [5, "text <&> 'q'", 1.5, True, False, [1, [2, "x"]], {"a": 1, "b<": {"c": "d"}}])
    expect("echo empty", proxy.echo(""), [""])
    expect("echo binary", proxy.echo(Binary(bytes(range(256)))), [Binary(bytes(range(256)))])
    expect("echo date", proxy.echo(DateTime("20240229T13:05:09"))[0].value, "20240229T13:05:09")
    expect("echo large", proxy.echo("z" * 1000000), ["z" * 1000000])
    expect("untouched", proxy.untouched(), "")
    expect_fault("fail", proxy.fail, 42, "nope")
    expect_fault("unknown", proxy.nosuch, -1, "nosuch: unknown method name")
    expect_fault("help of unknown", lambda: proxy.system.methodHelp("nosuch"), -1,
                 "system.methodHelp: Unknown method name")
    names = proxy.system.listMethods()
    expect("listMethods", names[-1], "system.multicall")
    expect("listMethods sorted", names[:-1], sorted(names[:-1]))
    expect("methodHelp", proxy.system.methodHelp("system.methodHelp"), "Retrieve the help string for a named method")
    multi = xmlrpc.client.MultiCall(proxy)
    multi.echo(1)
    multi.untouched()
    multi.fail()
    results = multi()
    expect("multicall 0", results[0], [1])
    expect("multicall 1", results[1], "")
    expect_fault("multicall 2", lambda: results[2], 42, "nope")
    for i in range(200):  # over the kept-alive connection
        expect("repeat", proxy.echo(i), [i])
    print("OK", flush=True)


if __name__ == "__main__":
    if sys.argv[1] == "server":
        serve(int(sys.argv[2]))
    else:
        call(sys.argv[2])
