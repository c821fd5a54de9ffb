#include "support/offset_reads.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <latch>
#include <limits>
#include <span>
#include <thread>

namespace bramwick::testing {

namespace {

std::string readAtOffset(ReadableFile& file, std::uint64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    bytes.resize(file.readAt(bytes, offset));
    return bytes;
}

// The file put together from blocks of `block` bytes read at their offsets,
// first to last or last to first, a short read taken up where it ended.
std::string readInBlocks(ReadableFile& file, std::size_t size, std::size_t block, bool lastFirst) {
    std::string whole(size, '\0');
    const std::size_t blocks = (size + block - 1) / block;
    for (std::size_t step = 0; step < blocks; ++step) {
        const std::size_t start = (lastFirst ? blocks - 1 - step : step) * block;
        const std::span<char> target(whole.data() + start, std::min(block, size - start));
        std::size_t done = 0;
        while (done < target.size()) {
            const std::size_t count = file.readAt(target.subspan(done), start + done);
            if (count == 0) {
                break;
            }
            done += count;
        }
    }
    return whole;
}

}  // namespace

std::string numberedLines(std::size_t size) {
    std::string bytes;
    for (int line = 0; bytes.size() < size; ++line) {
        bytes += std::to_string(line) + "\r\n";
    }
    bytes.resize(size);
    return bytes;
}

void expectReadsAtOffsets(ReadableFile& file, std::string_view bytes) {
    const std::size_t size = bytes.size();
    struct Case {
        std::uint64_t offset;
        std::string_view expected;
    };
    const Case cases[] = {
        {0, bytes.substr(0, 100)},
        {size / 2 + 3, bytes.substr(size / 2 + 3, 100)},
        {size - 7, bytes.substr(size - 7)},  // the rest, short of the buffer
        {size, ""},
        {size + 1000, ""},
        // Past 4 GiB: the offset's high half counts too.
        {(std::uint64_t{1} << 32) + 3, ""},
        {std::numeric_limits<std::uint64_t>::max(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readAtOffset(file, c.offset, 100), c.expected) << "at " << c.offset;
    }
    // Again from the start: a read at an offset does not start where the one
    // before it ended.
    EXPECT_EQ(readAtOffset(file, 0, 10), bytes.substr(0, 10));

    // Small blocks, so that the two threads' reads interleave many times.
    constexpr std::size_t block = 61;
    std::string byOther;
    std::exception_ptr otherFailed;
    std::latch start(2);
    // Joined on every way out, a failure of this thread's reads too.
    std::jthread other([&] {
        start.arrive_and_wait();
        try {
            byOther = readInBlocks(file, size, block, true);
        } catch (...) {
            otherFailed = std::current_exception();
        }
    });
    start.arrive_and_wait();
    const std::string byThis = readInBlocks(file, size, block, false);
    other.join();
    if (otherFailed) {
        std::rethrow_exception(otherFailed);
    }
    EXPECT_TRUE(byThis == bytes) << "the thread reading from the start got other bytes";
    EXPECT_TRUE(byOther == bytes) << "the thread reading from the end got other bytes";
}

}  // namespace bramwick::testing
