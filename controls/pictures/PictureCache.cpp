/*
 * Looks decoded pictures up by path, format and key colour, and decodes again when the file's size
 * or time differs from what was noted. One cache serves the whole process behind a mutex, which is
 * held for looking up and storing but not for decoding. The entries, their order of arrival and
 * the byte total describe the same set and have to change together; a single entry is dropped
 * through Forget.
 */
#include "controls/pictures/PictureCache.h"

#include "controls/pictures/PictureTransparency.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <deque>
#include <mutex>

namespace {

// Kept while both bounds hold; beyond, the oldest entries go.
constexpr int kMaxEntries = 256;
// 64 MiB. One picture may take at most a quarter, 16 MiB: 2048 by 2048 pixels of 4 bytes are just
// still kept.
constexpr qint64 kMaxBytes = 64 << 20;

struct Entry {
    QImage picture;
    qint64 size = -1;
    QDateTime modified;
};

struct Cache {
    std::mutex mutex;
    QHash<QString, Entry> entries;
    std::deque<QString> order; // oldest first
    qint64 bytes = 0;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

std::atomic<long> decodes{0};

// The caller holds the mutex. A key that is not kept changes nothing, so this may be called
// without testing first.
void Forget(Cache& cache, const QString& key) {
    const auto it = cache.entries.find(key);
    if (it == cache.entries.end()) return;
    cache.bytes -= it->picture.sizeInBytes();
    cache.entries.erase(it);
    std::erase(cache.order, key);
}

} // namespace

bool CachedPicture(QImage& out, const QString& path, const char* format, int transparentKey) {
    const QFileInfo info(path);
    // Size and time are read before decoding. If the file changes meanwhile, the entry carries the
    // older values and the next call decodes again.
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    const QString key = path + u'\n' + QLatin1String(format) + u'\n' + QString::number(transparentKey);
    Cache& cache = TheCache();
    {
        std::lock_guard lock(cache.mutex);
        const auto it = cache.entries.constFind(key);
        if (it != cache.entries.constEnd() && it->size == size && it->modified == modified) {
            // QImage shares its pixels, so a hit copies no picture data.
            out = it->picture;
            return true;
        }
    }
    QImage picture;
    // Counts attempts, including those that fail to load.
    decodes.fetch_add(1);
    // Runs without the lock, so two threads may decode the same picture at once; the one that
    // stores last replaces the other's entry.
    if (!picture.load(path, format)) {
        out = QImage();
        std::lock_guard lock(cache.mutex);
        Forget(cache, key);
        return false;
    }
    if (transparentKey >= 0) picture = MakeTransparent(picture, transparentKey);
    out = picture;
    std::lock_guard lock(cache.mutex);
    // The outdated entry goes first; inserting over it would leave its bytes in the total and its
    // key twice in the order.
    Forget(cache, key);
    if (picture.sizeInBytes() > kMaxBytes / 4) return true; // too large to keep
    cache.entries.insert(key, Entry{picture, size, modified});
    cache.order.push_back(key);
    cache.bytes += picture.sizeInBytes();
    while (!cache.order.empty() && (cache.entries.size() > kMaxEntries || cache.bytes > kMaxBytes))
        Forget(cache, cache.order.front());
    return true;
}

long PictureDecodes() {
    return decodes.load();
}

void ClearPictureCache() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.entries.clear();
    cache.order.clear();
    cache.bytes = 0;
}
