// Standard input replaced by a pipe that a thread fills with the given
// bytes, in small writes so that the reader sees the stream arrive in
// pieces; put back when it goes. POSIX only.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <string>
#include <thread>

class PipedStandardInput {
 public:
  explicit PipedStandardInput(std::string bytes) : bytes_(std::move(bytes)) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    saved_ = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    writer_ = std::thread([this, fd = fds[1]] {
      // A reader that stops early closes the pipe: the write then fails
      // with EPIPE instead of SIGPIPE ending the test (the signal goes to
      // the thread that wrote, which blocks it).
      sigset_t pipe_signal;
      sigemptyset(&pipe_signal);
      sigaddset(&pipe_signal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
      std::size_t done = 0;
      while (done < bytes_.size()) {
        const std::size_t piece = std::min<std::size_t>(1000, bytes_.size() - done);
        const ssize_t n = write(fd, bytes_.data() + done, piece);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      close(fd);
    });
  }
  ~PipedStandardInput() {
    dup2(saved_, 0);
    close(saved_);
    writer_.join();
  }
  PipedStandardInput(const PipedStandardInput&) = delete;
  PipedStandardInput& operator=(const PipedStandardInput&) = delete;

 private:
  std::string bytes_;
  int saved_ = -1;
  std::thread writer_;
};
