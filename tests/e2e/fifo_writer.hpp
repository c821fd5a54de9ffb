#pragma once
// The writing end of a FIFO that the program reads as one of its files: a
// test holds the program at that read and hands it the bytes bit by bit.

#include <filesystem>
#include <string_view>

namespace bramwick::testing {

class FifoWriter {
  public:
    // Makes the FIFO; it is opened by the first write(), once the program
    // opens it for reading.
    explicit FifoWriter(const std::filesystem::path& fifo);
    ~FifoWriter();  // the program reads the end of the file
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    // False if the program never opened the FIFO or the write failed.
    bool write(std::string_view bytes);
    void close();

  private:
    std::filesystem::path fifo_;
    int fd_ = -1;
};

}  // namespace bramwick::testing
