#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

// An append-only array in fixed-size chunks: growing never copies what it holds nor doubles its footprint, and
// a chunk's memory is only touched as it fills. For arrays of millions of small records.
template <typename T, size_t ChunkLength = 65536> class ChunkedArray {
public:
    static constexpr size_t chunkLength = ChunkLength;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    void push_back(const T& value) {
        if (m_size == m_chunks.size() * ChunkLength)
            m_chunks.emplace_back(new T[ChunkLength]); // left uninitialised: untouched pages cost nothing
        m_chunks.back()[m_size % ChunkLength] = value;
        ++m_size;
    }
    void pop_back() { --m_size; }

    T& operator[](size_t index) { return m_chunks[index / ChunkLength][index % ChunkLength]; }
    const T& operator[](size_t index) const { return m_chunks[index / ChunkLength][index % ChunkLength]; }
    T& back() { return (*this)[m_size - 1]; }

    size_t chunkCount() const { return m_chunks.size(); }
    std::span<T> chunk(size_t index) {
        const size_t length = index + 1 < m_chunks.size() ? ChunkLength : m_size - index * ChunkLength;
        return {m_chunks[index].get(), length};
    }

    void clear() {
        m_chunks.clear();
        m_size = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> m_chunks;
    size_t m_size = 0;
};
