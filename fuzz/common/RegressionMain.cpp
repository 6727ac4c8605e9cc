// A plain driver for a fuzz harness, without a fuzzing engine: every regular file of the
// folders (or the files) named on the command line goes to LLVMFuzzerTestOneInput once, in
// name order. A crash, a sanitizer report or a hang shows as the failure of the run; a run
// that found no input at all fails too, so that a misnamed folder cannot pass unseen. Each
// input ends exactly where an inaccessible page begins, so that a read past its end faults
// in this uninstrumented run as well.

#include "dialogs/metafile/GuardedBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputsOf(const fs::path &place)
{
    std::vector<fs::path> found;
    std::error_code ec;
    if (fs::is_regular_file(place, ec)) {
        found.push_back(place);
        return found;
    }
    if (!fs::is_directory(place, ec)) {
        std::fprintf(stderr, "%s: no such folder, nothing fed from it\n", place.c_str());
        return found;
    }
    for (const fs::directory_entry &entry : fs::directory_iterator(place, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name[0] != '.' && entry.is_regular_file(ec))
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER|FILE...\n", argv[0]);
        return 2;
    }
    size_t fed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const fs::path &input : inputsOf(argv[i])) {
            std::ifstream in(input, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
                return 1;
            }
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
            const GuardedBuffer guarded(bytes.data(), bytes.size());
            if (!guarded.isValid()) {
                std::fprintf(stderr, "%s: no memory for its guarded copy\n", input.c_str());
                return 1;
            }
            std::fprintf(stderr, "feeding %s (%zu bytes)\n", input.c_str(), bytes.size());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(guarded.data()),
                                   guarded.size());
            ++fed;
        }
    }
    if (fed == 0) {
        std::fprintf(stderr, "no input found\n");
        return 1;
    }
    std::fprintf(stderr, "%zu inputs fed\n", fed);
    return 0;
}
