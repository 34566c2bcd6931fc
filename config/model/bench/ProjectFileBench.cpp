// Writing and reading a project of n objects, each with a macro, a placement,
// a representation and a device channel.
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"

#include <benchmark/benchmark.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// Fills an empty model with n linked objects, the same for each n, so that writing and reading are
// measured on repeatable data.
void fill(ProjectModel& m, int n) {
    m.InitGlobalDefs();
    m.ProgramVersion = u"4.1"_s;
    auto* view = new TViewInfo;
    view->Name = u"Haus"_s;
    m.ViewList.add(view->Name, view);
    PPSModul mod;
    for (int i = 0; i < n; ++i) {
        // Every eighth object opens a new module, and mod carries it over to the next seven. The
        // pass for i = 0 sets it before the first AddDevice; 10000 objects need 1250 modules.
        if (i % 8 == 0) {
            mod = CreateModule(m, u"Modul "_s + QString::number(i / 8));
            mod->CntDev = 8;
        }
        PPSObj obj = CreateObj(m, u"Objekt_"_s + QString::number(i), true, false);
        obj->ObjDescr = u"Objekt Nummer "_s + QString::number(i);
        obj->TypInfo = u"Licht;1Z:aus;1V:B0;2Z:an;2V:B1"_s;
        obj->StartVal = u"aus"_s;
        // The modulo keeps each reference on an object of this project: with n = 10000, object
        // 9999 names 9999, 0, 1, 2 and 3.
        for (int k = 0; k < 5; ++k)
            obj->AnwList.add(u"-WENN Objekt_"_s + QString::number((i + k) % n) + u" = an DANN Objekt_"_s +
                             QString::number(i) + u" = aus"_s);
        obj->Plan.push_back(TPlan{u"Haus"_s, u"Q1"_s, i % 800, i % 600, 64, 32});
        TVisuForm v;
        v.VisuName = u"Q1"_s;
        v.VisuType = u'Q';
        v.FontHead = TFontInfo{u"Arial"_s, 10, 0, 1};
        obj->VisuForm.push_back(v);
        PDevice dev = AddDevice(m, mod, u"Kanal "_s + QString::number(i));
        // The channel takes over the object's number, so this must come after CreateObj. The two
        // pointers below link both sides to each other.
        dev->OrdNo = obj->OrdNo;
        dev->AdrS = u"ABC:"_s + QString::number(i % 8);
        dev->ObjP = obj;
        obj->DeviceP = dev;
    }
}

void BM_WriteProject(benchmark::State& state) {
    ProjectModel m;
    ProgramSettings s;
    fill(m, static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = ProjectFileBytes(m, s, u"Haus"_s);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    // The size of the last output stands for each pass, which holds because the model does not
    // change between passes.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_WriteProject)->Arg(10000)->Unit(benchmark::kMillisecond);

// The file bytes are produced once before the loop. Each pass then loads them into a fresh model,
// so creating that model and InitGlobalDefs count towards the time.
void BM_ReadProject(benchmark::State& state) {
    ProjectModel source;
    ProgramSettings s;
    fill(source, static_cast<int>(state.range(0)));
    const std::string text = ProjectFileBytes(source, s, u"Haus"_s);
    const QByteArray bytes = QByteArray::fromStdString(text);
    for (auto _ : state) {
        ProjectModel m;
        m.InitGlobalDefs();
        if (LoadProjectData(m, s, bytes, u"Haus.SPG"_s) != LoadResult::Loaded) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(m.ObjList.count());
        // Emptying the model is kept out of the figure. The destructor of m runs after
        // ResumeTiming, but by then on a cleared project.
        state.PauseTiming();
        m.ClearProject();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) * state.iterations());
}
BENCHMARK(BM_ReadProject)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace quintor
