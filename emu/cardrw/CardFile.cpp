/*
 * Builds card images in memory and keeps each one as a file of fixed size. blankCard derives a new
 * image from a name; openCardFile opens or creates the file in the card folder and hands back a
 * descriptor that the caller must close; readCardFile and writeCardFile then move whole images
 * through it. The image is a byte array whose header and value fields are stored high byte first.
 */
#include "emu/cardrw/CardFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace emu {
namespace {

constexpr uint32_t kHeader = device::card::kHeaderPage * device::card::kPageSize;
constexpr uint32_t kValue = device::card::kValueBlock * device::card::kPageSize;

// 0x1234 is stored as 12 34. serial and value read in the same order, so writer and readers must
// change together.
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v >> 16));
    put16(p + 2, static_cast<uint16_t>(v));
}

// 64-bit FNV-1a over salt and then text, as if they were joined. The salt lets one name give
// different values for the id and the serial.
uint64_t fnv1a(std::string_view salt, std::string_view text) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (std::string_view s : {salt, text})
        for (char c : s) {
            h ^= static_cast<uint8_t>(c);
            h *= 0x100000001B3ull;
        }
    return h;
}

bool isCardFile(int fd, std::string* why) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *why = std::string("cannot look at it: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = "not a plain file";
        return false;
    }
    if (st.st_nlink != 1) {
        *why = "it has another name";
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) != CardImage::kBytes) {
        *why = "not " + std::to_string(CardImage::kBytes) + " bytes long";
        return false;
    }
    return true;
}

}  // namespace

void CardImage::setId(const uint8_t id[8]) { std::memcpy(page(0), id, 8); }

void CardImage::setHeader(uint16_t code0, uint16_t code1, uint32_t zero, uint32_t serial) {
    put16(bytes + kHeader, code0);
    put16(bytes + kHeader + 2, code1);
    put32(bytes + kHeader + 4, zero);
    put32(bytes + kHeader + device::card::kSerialOffset, serial);
}

uint32_t CardImage::serial() const {
    const uint8_t* p = bytes + kHeader + device::card::kSerialOffset;
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

uint16_t CardImage::value() const { return static_cast<uint16_t>(bytes[kValue] << 8 | bytes[kValue + 1]); }

void CardImage::setValue(uint16_t value) { put16(bytes + kValue, value); }

// Everything is derived from the arguments, so the same name gives the same id and serial again.
// foreign changes only the two header codes.
CardImage blankCard(std::string_view name, bool foreign) {
    CardImage image;
    uint64_t h = fnv1a("id:", name);
    uint8_t id[8];
    // The top byte of the hash goes first: i = 0 shifts by 56, i = 7 by 0.
    for (int i = 0; i < 8; ++i) id[i] = static_cast<uint8_t>(h >> (56 - 8 * i));
    image.setId(id);
    // The cast keeps the low 32 bits; should they be 0, 1 is used, so no card made here has serial
    // 0.
    uint32_t serial = static_cast<uint32_t>(fnv1a("serial:", name));
    if (serial == 0) serial = 1;
    if (foreign)
        image.setHeader(kForeignCode0, kForeignCode1, 0, serial);
    else
        image.setHeader(device::card::kGameCode0, device::card::kGameCode1, 0, serial);
    image.setValue(kBlankCardValue);
    return image;
}

int openCardFile(const std::string& stateDir, std::string_view name, bool create, const CardImage* image,
                 std::string* why) {
    std::string ignored;
    if (!why) why = &ignored;
    std::string folder = stateDir + "/" + kCardFolder;
    // EEXIST also covers a plain file or a link of that name; the open below, with O_DIRECTORY and
    // O_NOFOLLOW, refuses those.
    if (create && mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        *why = std::string("cannot make ") + kCardFolder + ": " + std::strerror(errno);
        return -1;
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        const int err = errno;
        // A link is refused like the link of a card file, and said so (the
        // open sees only "not a directory").
        struct stat st;
        const bool link = lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        *why = std::string(kCardFolder) + ": " +
               (link ? "a symbolic link" : err == ENOENT ? "no such folder" : std::strerror(err));
        return -1;
    }
    std::string file = std::string(name) + ".card";
    int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT | O_EXCL : 0);
    // Opened relative to dir, so the file comes from the very folder opened above even if its path
    // is replaced meanwhile. With create, O_EXCL refuses an existing card rather than overwriting
    // it.
    int fd = ::openat(dir, file.c_str(), flags, 0644);
    int err = errno;
    if (fd < 0) {
        ::close(dir);
        *why = file + ": " + (err == ELOOP ? "a symbolic link" : err == EEXIST ? "exists already" : std::strerror(err));
        return -1;
    }
    bool ok = true;
    if (create) {
        CardImage blank;
        ok = writeCardFile(fd, image ? *image : blank);
        if (!ok) {
            *why = file + ": cannot write it";
            ::unlinkat(dir, file.c_str(), 0);
        }
    }
    std::string bad;
    if (ok && !isCardFile(fd, &bad)) {
        *why = file + ": " + bad;
        ok = false;
    }
    ::close(dir);
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readCardFile(int fd, CardImage* image) {
    uint32_t got = 0;
    while (got < CardImage::kBytes) {
        // Explicit offsets leave the file position alone, so the descriptor can be used again
        // without seeking. An end of file before kBytes fails, with image partly filled.
        ssize_t n = ::pread(fd, image->bytes + got, CardImage::kBytes - got, got);
        if (n <= 0) return false;
        got += static_cast<uint32_t>(n);
    }
    return true;
}

bool writeCardFile(int fd, const CardImage& image) {
    uint32_t put = 0;
    while (put < CardImage::kBytes) {
        ssize_t n = ::pwrite(fd, image.bytes + put, CardImage::kBytes - put, put);
        if (n <= 0) return false;
        put += static_cast<uint32_t>(n);
    }
    return true;
}

}  // namespace emu
