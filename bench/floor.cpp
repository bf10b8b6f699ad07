// The floor of a run: the least a program can do to keep the promise an
// empty 27256 run keeps, with nothing of the tool's. It writes the erased
// chip's Intel HEX file (1024 records of 32 bytes 0xFF and the end record,
// CR LF line ends: the tool's bytes for an empty equation file) to a
// temporary file beside NAME, syncs it, renames it over NAME and syncs the
// directory.
//   floor NAME      (NAME in the current directory)
// Only the C library: linked like the tool, it loads what a C program loads.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr int RECORDS = 1024;
constexpr int RECORD_BYTES = 32;
constexpr int LINE_LENGTH = 1 + 2 + 4 + 2 + 2 * RECORD_BYTES + 2 + 2;
constexpr char END_RECORD[] = ":00000001FF\r\n";

char text[RECORDS * LINE_LENGTH + sizeof END_RECORD];

void put_hex(char*& at, unsigned value, int digits) {
    static const char DIGITS[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        *at++ = DIGITS[(value >> shift) & 15];
}

// The records of an erased chip; returns their length.
size_t erased_image() {
    char* at = text;
    for (unsigned r = 0; r < RECORDS; ++r) {
        unsigned address = r * RECORD_BYTES;
        unsigned sum = RECORD_BYTES + (address >> 8) + (address & 0xFF) + 0xFF * RECORD_BYTES;
        *at++ = ':';
        put_hex(at, RECORD_BYTES, 2);
        put_hex(at, address, 4);
        put_hex(at, 0, 2);
        for (int i = 0; i < RECORD_BYTES; ++i) put_hex(at, 0xFF, 2);
        put_hex(at, (0x100 - (sum & 0xFF)) & 0xFF, 2);
        *at++ = '\r';
        *at++ = '\n';
    }
    memcpy(at, END_RECORD, sizeof END_RECORD - 1);
    return static_cast<size_t>(at - text) + sizeof END_RECORD - 1;
}

bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t done = write(fd, data, n);
        if (done <= 0) return false;
        data += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    char temp[4096];
    if (argc != 2 || strchr(argv[1], '/') != nullptr ||
        snprintf(temp, sizeof temp, ".%s.floor-unfinished", argv[1]) >=
            static_cast<int>(sizeof temp)) {
        fputs("usage: floor NAME   (a name in the current directory)\n", stderr);
        return 2;
    }
    size_t length = erased_image();
    int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    bool ok = write_all(fd, text, length) && fsync(fd) == 0;
    if (close(fd) != 0 || !ok || rename(temp, argv[1]) != 0) return 1;
    int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 1;
    ok = fsync(dir) == 0;
    return close(dir) == 0 && ok ? 0 : 1;
}
