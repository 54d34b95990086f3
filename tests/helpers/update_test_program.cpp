// A stand-in for the program in the update tests. When started it writes the file "started" next to itself
// (written aside and renamed, so a reader never sees half of it) and ends. The file holds two lines: the
// working folder it was started in, and what the lock file named by BN_TEST_LOCK_FILE held at that moment. It
// carries no version of its own: the tests stamp one onto their copies.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

int main() {
    char exe[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return 1;
    exe[length] = '\0';
    std::string dir(exe);
    dir.erase(dir.rfind('/'));

    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return 1;
    std::string lockState;
    if (const char* lockFile = std::getenv("BN_TEST_LOCK_FILE")) {
        std::ifstream lock(lockFile);
        std::getline(lock, lockState);
    }
    const std::string part = dir + "/started.part";
    {
        std::ofstream out(part);
        out << cwd << '\n' << lockState << '\n';
        if (!out)
            return 1;
    }
    return std::rename(part.c_str(), (dir + "/started").c_str()) == 0 ? 0 : 1;
}
