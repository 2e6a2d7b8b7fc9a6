/*
 * Mounts a tmpfs of limited size on a folder, so that writes there run out of space. The
 * constructor's result, kept in mounted_, decides whether a resize or the destructor does
 * anything. Ownership is changed by path, so after a mount it applies to the tmpfs and not to the
 * folder beneath.
 */
#include "FaultSupport.h"

#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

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
    // Detaching takes the mount out of the folder at once, even while a process still has files
    // open in it.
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
    return user != nullptr && ::chown(folder_.c_str(), user->pw_uid, user->pw_gid) == 0;
}

}  // namespace import_tools_test
