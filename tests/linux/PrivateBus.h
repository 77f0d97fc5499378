#pragma once

// A D-Bus daemon of a test's own, with a policy that lets anyone own any name (a stand-in
// system bus may then carry a fake logind). Stopped by its process id when the object goes,
// and by the kernel when the test process dies.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace brantle::fake_session {

class PrivateBus {
  public:
    PrivateBus() {
        char folder[] = "/tmp/brantle-bus.XXXXXX";
        if (!mkdtemp(folder)) return;
        folder_ = folder;
        const std::filesystem::path config = folder_ / "bus.conf";
        std::ofstream(config) << "<busconfig><type>session</type>"
                                 "<listen>unix:dir="
                              << folder_.string()
                              << "</listen>"
                                 "<auth>EXTERNAL</auth>"
                                 "<policy context='default'><allow send_destination='*'/>"
                                 "<allow receive_sender='*'/><allow own='*'/></policy>"
                                 "</busconfig>";
        // Everything the child needs is prepared before the fork: other threads may hold
        // the allocator's lock.
        const std::string configArgument = "--config-file=" + config.string();
        int output[2];
        if (pipe(output) != 0) return;
        // Its complaints as root (no higher file limit) are noise; a failure to start shows
        // as a missing address.
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(output[1], STDOUT_FILENO);
            if (quiet >= 0) dup2(quiet, STDERR_FILENO);
            close(output[0]);
            close(output[1]);
            execlp("dbus-daemon", "dbus-daemon", "--nofork", "--print-address=1",
                   configArgument.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        if (quiet >= 0) close(quiet);
        // The daemon prints its address once it listens.
        pollfd ready{output[0], POLLIN, 0};
        constexpr int kStartLimitMilliseconds = 10000;
        char buffer[512];
        while (address_.find('\n') == std::string::npos &&
               poll(&ready, 1, kStartLimitMilliseconds) > 0) {
            const ssize_t count = read(output[0], buffer, sizeof buffer);
            if (count <= 0) break;
            address_.append(buffer, static_cast<size_t>(count));
        }
        close(output[0]);
        if (address_.find('\n') == std::string::npos) {
            address_.clear();
            return;
        }
        address_.erase(address_.find('\n'));
    }
    ~PrivateBus() { stop(); }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    const std::string& address() const { return address_; }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
        folder_.clear();
    }

  private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace brantle::fake_session
