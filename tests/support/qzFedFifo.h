#pragma once
// A FIFO with contents waiting in it: the test holds both of its ends, so a reader that opens
// it and reads gets the contents (and then blocks for more), while one that refuses it leaves
// them in the pipe for `unread` to take back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace qztest {

class FedFifo {
public:
    //! Makes the FIFO at `path` and writes `contents` (at most a pipe's buffer) into it.
    FedFifo(const std::string& path, const std::string& contents) {
        if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("no FIFO at " + path);
        ends = open(path.c_str(), O_RDWR | O_NONBLOCK);
        if (ends < 0 || write(ends, contents.data(), contents.size()) != ssize_t(contents.size()))
            throw std::runtime_error("FIFO " + path + " not fed");
    }
    ~FedFifo() {
        if (ends >= 0) close(ends);
    }
    FedFifo(const FedFifo&) = delete;
    FedFifo& operator=(const FedFifo&) = delete;

    //! What is still waiting in the FIFO, taken out of it.
    std::string unread() {
        std::string left;
        char buffer[4096];
        for (ssize_t got; (got = read(ends, buffer, sizeof buffer)) > 0;)
            left.append(buffer, size_t(got));
        return left;
    }

private:
    int ends = -1; // read and write end in one descriptor
};

} // namespace qztest
