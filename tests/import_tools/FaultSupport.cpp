/*
 * Makes two faults on demand: a tmpfs small enough to fill, and a relay on a Unix socket that
 * drops a connection once the server has been sent a chosen text. The relay's constructor opens
 * its socket, points the address at its own folder and only then starts one thread, which alone
 * handles the connected pairs. A byte in a pipe ends that thread, and the destructor joins it
 * before closing what it polls. A failed mount or socket is not thrown but shows in Mounted() or
 * Listening().
 */
#include "FaultSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace import_tools_test {
namespace {

std::string SizeOption(std::uint64_t bytes) {
    return "size=" + std::to_string(bytes);
}

}  // namespace

SmallFileSystem::SmallFileSystem(const std::string& folder, std::uint64_t bytes) : folder_(folder) {
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, SizeOption(bytes).c_str()) == 0;
    if (!mounted_) {
        error_ = std::strerror(errno);
    }
}

SmallFileSystem::~SmallFileSystem() {
    // Detaching works even while a process still has files open there; a plain unmount would fail
    // as busy.
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
}

bool SmallFileSystem::Resize(std::uint64_t bytes) {
    return mounted_ &&
           ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT, SizeOption(bytes).c_str()) == 0;
}

bool SmallFileSystem::GiveToServerUser() {
    if (::geteuid() != 0) {
        return true;  // the server runs as this user
    }
    const passwd* user = ::getpwnam("postgres");
    // Without a user of that name the answer is false and the folder keeps its owner.
    return user != nullptr && ::chown(folder_.c_str(), user->pw_uid, user->pw_gid) == 0;
}

namespace {

// The value of a key=value parameter of a postgresql:// address.
std::string Parameter(const std::string& uri, const std::string& key) {
    const std::size_t q = uri.find('?');
    for (std::size_t at = q; at != std::string::npos && at < uri.size();) {
        // The last parameter has no '&' after it, so npos becomes the address's size. For key
        // "port" in "?host=/s&port=5433", the first round reads "host=/s", the second "port=5433",
        // giving "5433".
        const std::size_t end = std::min(uri.find('&', at + 1), uri.size());
        const std::string part = uri.substr(at + 1, end - at - 1);
        if (part.rfind(key + "=", 0) == 0) {
            return part.substr(key.size() + 1);
        }
        at = end < uri.size() ? end : std::string::npos;
    }
    return "";
}

int UnixSocket(const std::string& path, bool listen) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero too, so a length equal to the array is already too
    // long.
    if (path.size() >= sizeof address.sun_path) {
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto* a = reinterpret_cast<const sockaddr*>(&address);
    if (fd >= 0 && (listen ? ::bind(fd, a, sizeof address) == 0 && ::listen(fd, 16) == 0
                           : ::connect(fd, a, sizeof address) == 0)) {
        return fd;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return -1;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) {
            return false;
        }
        // A write may take only part of the data; the next round goes on behind it.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

CuttingProxy::CuttingProxy(const std::string& serverUri, const std::string& folder, std::string cut,
                           bool all)
    : cut_(std::move(cut)), all_(all) {
    const std::string host = Parameter(serverUri, "host");
    std::string port = Parameter(serverUri, "port");
    if (port.empty()) {
        port = "5432";
    }
    // Leaving here keeps listen_ at -1 and starts no thread. The replace below relies on a host
    // being present.
    if (host.empty() || ::pipe2(stop_, O_CLOEXEC) != 0) {
        return;
    }
    serverSocket_ = host + "/.s.PGSQL." + port;
    // The same port in the socket's name means that only the host has to change in the address.
    listen_ = UnixSocket(folder + "/.s.PGSQL." + port, true);
    if (listen_ < 0) {
        return;
    }
    uri_ = serverUri;
    // 5 is the length of "host=".
    uri_.replace(uri_.find("host=" + host), 5 + host.size(), "host=" + folder);
    thread_ = std::thread([this] { Run(); });
}

CuttingProxy::~CuttingProxy() {
    if (thread_.joinable()) {
        const char stop = 1;
        (void)!::write(stop_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : {listen_, stop_[0], stop_[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void CuttingProxy::Run() {
    // Each open end with the one it forwards to.
    std::map<int, int> peer;
    std::map<int, bool> fromClient;
    // Closes both ends and forgets both, so the two maps keep holding open descriptors only.
    auto drop = [&](int fd) {
        const int other = peer[fd];
        for (int f : {fd, other}) {
            ::close(f);
            peer.erase(f);
            fromClient.erase(f);
        }
    };
    std::vector<char> buffer(1 << 16);
    for (;;) {
        std::vector<pollfd> fds = {{stop_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
        for (const auto& [fd, other] : peer) {
            fds.push_back({fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 1000) < 0) {
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            // Once all are cut, a new client is still accepted but closed at once, with no
            // connection made to the server.
            const int server =
                client >= 0 && !(all_ && cutDone_) ? UnixSocket(serverSocket_, false) : -1;
            if (server >= 0) {
                peer[client] = server;
                peer[server] = client;
                fromClient[client] = true;
                fromClient[server] = false;
            } else if (client >= 0) {
                ::close(client);
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            const int fd = fds[i].fd;
            // An earlier turn of this loop may have dropped this end along with its peer.
            // Accepting comes before the loop, so a closed number cannot return as a new client
            // within the round.
            if (fds[i].revents == 0 || !peer.count(fd)) {
                continue;
            }
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0 || !WriteAll(peer[fd], buffer.data(), static_cast<std::size_t>(n))) {
                drop(fd);
                continue;
            }
            // The bytes have already been forwarded here. The text is looked for within one read,
            // and only in what clients send.
            if (fromClient[fd] && !cutDone_ &&
                std::string_view(buffer.data(), static_cast<std::size_t>(n)).find(cut_) !=
                    std::string_view::npos) {
                // Time for the server to do it; then its answer has nowhere to go.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                // Set before the close, so that a client that sees its connection end finds
                // HasCut() true.
                cutDone_ = true;
                drop(fd);
                while (all_ && !peer.empty()) {
                    drop(peer.begin()->first);
                }
            }
        }
    }
    // Each end is a key of its own, so closing the keys closes both sides once.
    for (const auto& [fd, other] : peer) {
        ::close(fd);
    }
}

}  // namespace import_tools_test
