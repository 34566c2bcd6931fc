// Whole files as bytes.
#pragma once

#include "common/LineScramble.h"
#include "common/ScrambledFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quintor {

// The file's bytes; empty when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The plain lines of a scrambled file, LF-ended.
inline std::string descrambled(const QByteArray& bytes) {
    std::vector<std::string> lines =
        SplitFileLines(std::string_view(bytes.constData(), size_t(bytes.size())));
    const auto key = ScrambleKeyFromHeader(lines.front());
    std::string out;
    for (size_t i = 1; i < lines.size(); ++i) {
        DescrambleLine(*key, lines[i]);
        out += lines[i] + '\n';
    }
    return out;
}

inline void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace quintor
