/*
 * Keeps the grants and purchase ids in a line-based text file: a header, one line per item count,
 * one per purchase id, and a closing "end". store builds the whole text, writes it to a temporary
 * file and renames that into place; load accepts an existing file only when its header and end
 * line are both there, so the two must agree on the format.
 */
#include "SaveGame.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sandbox {

namespace {

const char* const header = "velmora-demo-save 1";
const int gemsPerPouch = 100;

// For example, "a/b/save" gives "a/b", "/save" gives "/" and a bare "save" gives ".".
std::string folderOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // write may take only part of the text or be interrupted by a signal; both cases continue
        // from the bytes already written.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int SaveGame::gems() const {
    const auto pouches = grants.find("gems_100");
    return pouches == grants.end() ? 0 : pouches->second * gemsPerPouch;
}

bool SaveGame::load(const std::string& path, SaveGame& save, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        save = SaveGame();
        return true;
    }
    std::stringstream whole;
    whole << in.rdbuf();
    std::istringstream lines(whole.str());
    std::string line;
    // Filled apart from save so that a rejected file leaves the caller's data untouched.
    SaveGame read;
    std::string ids;
    bool ended = false;
    std::getline(lines, line);
    if (line != header) {
        error = "the save " + path + " does not begin with '" + header + "'";
        return false;
    }
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "end") {
            ended = true;
            break;
        }
        std::string value;
        int count = 0;
        // A known kind with a missing or malformed value falls through to the unknown-line error.
        if (kind == "grants" && words >> value >> count) {
            read.grants[value] = count;
        } else if (kind == "purchase" && words >> value) {
            ids += value + "\n";
        } else {
            error = "the save " + path + " has an unknown line '" + line + "'";
            return false;
        }
    }
    if (!ended || !velmora::PurchaseIdSet::parse(ids, read.grantedPurchases)) {
        error = "the save " + path + " is cut short";
        return false;
    }
    save = read;
    return true;
}

bool SaveGame::store(const std::string& path, std::string& error) const {
    std::string text = std::string(header) + "\n";
    for (const auto& grant : grants) {
        text += "grants " + grant.first + " " + std::to_string(grant.second) + "\n";
    }
    for (const std::string& id : grantedPurchases.all()) {
        text += "purchase " + id + "\n";
    }
    text += "end\n";

    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    // The data must be on the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    // close may overwrite errno, so the error of the write is kept for the message.
    const int savedErrno = errno;
    ::close(fd);
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : savedErrno);
        return false;
    }
    // The rename is on the disk only once the folder is.
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

}  // namespace sandbox
