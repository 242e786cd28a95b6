// A separate process for the file tests: it runs atomicWriteFile as another
// user, under a file-size limit, or in a loop that the test kills at random.
//   AtomicWriteHelper write <target> <bytes> <fill>  exit 0 when the write succeeded, 1 when not
//   AtomicWriteHelper loop <target> <bytes>           alternates 'A' x bytes and 'B' x (bytes + 7) forever
#include "presets/FileUtilities.h"

#include <cstdlib>
#include <cstring>
#include <string>

int main (int argc, char** argv)
{
    if (argc == 5 && std::strcmp (argv[1], "write") == 0)
    {
        const std::string bytes (std::strtoull (argv[3], nullptr, 10), argv[4][0]);
        return tesmar::files::atomicWriteFile (argv[2], bytes) ? 0 : 1;
    }

    if (argc == 4 && std::strcmp (argv[1], "loop") == 0)
    {
        const auto size = std::strtoull (argv[3], nullptr, 10);
        const std::string a (size, 'A');
        const std::string b (size + 7, 'B');

        for (unsigned long long i = 0;; ++i)
            if (! tesmar::files::atomicWriteFile (argv[2], (i % 2) == 0 ? a : b))
                return 1;
    }

    return 2;
}
