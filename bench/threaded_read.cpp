// A control for the scan's threads: THREADS threads (the calling one among
// them) read FILE in pieces of 4 MiB taken from a shared counter, 64 KiB at
// a time with pread, and count its LFs. Nothing is shared but the counter:
// what its CPU seconds on all processors cost above one's is the machine's
// (the page cache, memory, the processors' clocks), not the scan's.
//
//   threaded_read FILE THREADS

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t pieceSize = std::int64_t{4} << 20;
constexpr std::size_t blockSize = 64 * 1024;

struct Shared {
    int file = -1;
    std::int64_t size = 0;
    std::atomic<std::int64_t> nextPiece{0};
    std::atomic<std::uint64_t> lineFeeds{0};
    std::atomic<bool> failed{false};
};

void readPieces(Shared& shared) {
    std::vector<char> block(blockSize);
    std::uint64_t lineFeeds = 0;
    for (std::int64_t piece = shared.nextPiece++; piece * pieceSize < shared.size;
         piece = shared.nextPiece++) {
        const std::int64_t end = std::min(shared.size, (piece + 1) * pieceSize);
        for (std::int64_t at = piece * pieceSize; at < end;) {
            const ssize_t got = pread(shared.file, block.data(),
                                      static_cast<std::size_t>(std::min<std::int64_t>(
                                          static_cast<std::int64_t>(blockSize), end - at)),
                                      at);
            if (got <= 0) {
                shared.failed = true;
                return;
            }
            lineFeeds +=
                static_cast<std::uint64_t>(std::count(block.data(), block.data() + got, '\n'));
            at += got;
        }
    }
    shared.lineFeeds += lineFeeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: threaded_read FILE THREADS\n");
        return 2;
    }
    Shared shared;
    shared.file = open(argv[1], O_RDONLY);
    struct stat status {};
    if (shared.file < 0 || fstat(shared.file, &status) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    shared.size = status.st_size;
    std::vector<std::thread> threads;
    for (int i = 1; i < std::atoi(argv[2]); ++i) {
        threads.emplace_back(readPieces, std::ref(shared));
    }
    readPieces(shared);
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (shared.failed) {
        std::perror(argv[1]);
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(shared.lineFeeds.load()));
    return 0;
}
