// What an import reads from a central or gateway before it changes the project:
// the names, the device lists and the channel data their import asks for. The
// import then runs against these answers (ReadAnswers), so a read that is
// cut short leaves the project as it was.
#pragma once

#include "config/modulelogic/ModuleImport.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace quintor {

// One channel request of an import: a parameter set or a value type.
struct ImportChannelRequest {
    enum class Kind { ParamSet, ValueType };
    Kind kind = Kind::ParamSet;
    QString channel;
    QString ip;
    QString key; // the parameter set's key ("MASTER"); empty for a value type
    int port = 0;

    QString id() const;
    bool operator==(const ImportChannelRequest&) const = default;
};

// The channel requests the import of a device list read from ip:port may make
// on the project as it is (a superset: a request the import then does not make
// costs one answer).
std::vector<ImportChannelRequest> ImportChannelRequests(const ProjectModel& m, const QString& ip, int port,
                                                        const QString& listText);

// The answers of one gateway's reads.
class ImportReads {
public:
    // The names, or nothing when they could not be read.
    void setNames(std::optional<QString> names) {
        namesRead_ = names.has_value();
        names_ = std::move(names).value_or(QString());
    }
    const QString& names() const { return names_; }
    bool namesRead() const { return namesRead_; }
    // The final reply for the list of port (after a larger buffer was asked for).
    void setList(int port, ImportPeer::ListReply reply) { lists_.insert(port, std::move(reply)); }
    const ImportPeer::ListReply* list(int port) const;
    void setAnswer(const ImportChannelRequest& request, QString answer) { answers_.insert(request.id(), std::move(answer)); }
    bool has(const ImportChannelRequest& request) const { return answers_.contains(request.id()); }
    // What the import asked that was not read (answered as a failed call).
    const QStringList& misses() const { return misses_; }

private:
    friend ImportPeer ReadAnswers(const std::shared_ptr<ImportReads>& reads);
    QString names_;
    bool namesRead_ = true;
    QHash<int, ImportPeer::ListReply> lists_;
    QHash<QString, QString> answers_;
    QStringList misses_;
};

// The import's peer over what was read: a list read answers for any buffer
// size; a request not read answers as a failed call and is noted in misses().
ImportPeer ReadAnswers(const std::shared_ptr<ImportReads>& reads);

} // namespace quintor
