// Ordered list of texts, each with an optional object.
//
// Entries keep the order in which they were added. Look-ups by text ignore
// letter case (upper-cased comparison) and find the first matching entry. A
// hash index, built on the first look-up and kept up to date afterwards, makes
// look-ups independent of the list's length; removing or inserting in the
// middle costs one pass over the entries behind that place.
//
// With Owns set the list owns its objects and deletes them when their entry
// goes; otherwise it only refers to them.
#pragma once

#include "common/qt/QtCp1252.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

namespace quintor {

template <class T, bool Owns = false>
class StringList {
public:
    StringList() = default;
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;
    StringList(StringList&&) noexcept = default;
    StringList& operator=(StringList&&) noexcept = default;
    ~StringList() { clear(); }

    int count() const { return static_cast<int>(nodes_.size()); }
    bool isEmpty() const { return nodes_.empty(); }

    const QString& text(int i) const { return nodes_[static_cast<size_t>(i)]->text; }
    T* object(int i) const { return nodes_[static_cast<size_t>(i)]->object; }

    // Appends an entry; returns its index. An owning list takes obj over.
    int add(const QString& text, T* obj = nullptr) {
        const int pos = count();
        nodes_.push_back(std::make_unique<Node>(Node{text, obj, pos}));
        if (indexBuilt_)
            index_[foldKey(text)].push_back(nodes_.back().get());
        return pos;
    }

    // Inserts an entry before index i (0 <= i <= count).
    void insert(int i, const QString& text, T* obj = nullptr) {
        if (i >= count()) {
            add(text, obj);
            return;
        }
        i = std::max(i, 0);
        nodes_.insert(nodes_.begin() + i, std::make_unique<Node>(Node{text, obj, i}));
        renumberFrom(i + 1);
        if (indexBuilt_)
            indexInsert(nodes_[static_cast<size_t>(i)].get());
    }

    void removeAt(int i) {
        Node* node = nodes_[static_cast<size_t>(i)].get();
        if (indexBuilt_)
            indexRemove(node);
        T* obj = node->object;
        nodes_.erase(nodes_.begin() + i);
        renumberFrom(i);
        destroy(obj);
    }

    // Removes the entry without deleting its object (owning lists hand it back).
    T* takeAt(int i) {
        T* obj = object(i);
        nodes_[static_cast<size_t>(i)]->object = nullptr;
        removeAt(i);
        return obj;
    }

    void clear() {
        std::vector<std::unique_ptr<Node>> old;
        old.swap(nodes_);
        index_.clear();
        indexBuilt_ = false;
        for (auto& node : old)
            destroy(node->object);
    }

    void setText(int i, const QString& text) {
        Node* node = nodes_[static_cast<size_t>(i)].get();
        if (indexBuilt_)
            indexRemove(node);
        node->text = text;
        if (indexBuilt_)
            indexInsert(node);
    }

    // Replaces the object of entry i; an owning list deletes the old one.
    void setObject(int i, T* obj) {
        Node* node = nodes_[static_cast<size_t>(i)].get();
        if (node->object != obj) {
            T* old = node->object;
            node->object = obj;
            destroy(old);
        }
    }

    // Index of the first entry whose text equals text regardless of case; -1 when none.
    int indexOf(const QString& text) const {
        const Node* node = firstNode(text);
        return node ? node->pos : -1;
    }
    bool contains(const QString& text) const { return firstNode(text) != nullptr; }
    // Object of the first entry with that text; nullptr when none.
    T* find(const QString& text) const {
        const Node* node = firstNode(text);
        return node ? node->object : nullptr;
    }
    // Index of the first entry holding obj (a scan); -1 when none.
    int indexOfObject(const T* obj) const {
        for (const auto& node : nodes_)
            if (node->object == obj)
                return node->pos;
        return -1;
    }

    QStringList texts() const {
        QStringList out;
        out.reserve(count());
        for (const auto& node : nodes_)
            out.append(node->text);
        return out;
    }

    static QString foldKey(const QString& text) { return upperDe(text); }

private:
    struct Node {
        QString text;
        T* object;
        int pos;
    };

    void destroy(T* obj) {
        if constexpr (Owns)
            delete obj;
        else
            (void)obj;
    }

    void renumberFrom(int i) {
        for (size_t k = static_cast<size_t>(i); k < nodes_.size(); ++k)
            nodes_[k]->pos = static_cast<int>(k);
    }

    const Node* firstNode(const QString& text) const {
        if (nodes_.empty())
            return nullptr;
        if (!indexBuilt_) {
            index_.clear();
            for (const auto& node : nodes_)
                index_[foldKey(node->text)].push_back(node.get());
            indexBuilt_ = true;
        }
        const auto it = index_.constFind(foldKey(text));
        return it == index_.cend() || it->empty() ? nullptr : it->front();
    }

    // Buckets hold their nodes in list order.
    void indexInsert(Node* node) const {
        auto& bucket = index_[foldKey(node->text)];
        const auto at = std::lower_bound(bucket.begin(), bucket.end(), node,
                                         [](const Node* a, const Node* b) { return a->pos < b->pos; });
        bucket.insert(at, node);
    }
    void indexRemove(Node* node) const {
        const auto it = index_.find(foldKey(node->text));
        if (it == index_.end())
            return;
        auto& bucket = *it;
        bucket.erase(std::remove(bucket.begin(), bucket.end(), node), bucket.end());
        if (bucket.empty())
            index_.erase(it);
    }

    std::vector<std::unique_ptr<Node>> nodes_;
    mutable QHash<QString, std::vector<Node*>> index_;
    mutable bool indexBuilt_ = false;
};

// A list of texts without objects.
using TextList = StringList<void>;

} // namespace quintor
