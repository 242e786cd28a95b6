// Renders the glass look's sheet of painters and control states to PNG.
// Usage: wendrel_glass_sheet [output.png] [scale]
// Without a path it writes glass-sheet.png into $WENDREL_TEST_OUTPUT_DIR or the
// folder of this program. Run under xvfb-run to see the focus rings.
#include "GlassSheet.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace
{
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

int main (int argc, char** argv)
{
    XSetErrorHandler (ignoreXErrors);
    juce::ScopedJuceInitialiser_GUI juce;

    const auto scale = argc > 2 ? juce::jlimit (0.5f, 4.0f, juce::String (argv[2]).getFloatValue()) : 1.0f;
    const auto file = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                               : drovel3::glass::test::pictureOutputFolder().getChildFile ("glass-sheet.png");

    if (! drovel3::glass::test::savePng (drovel3::glass::test::renderGlassSheet (scale), file))
    {
        std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("%s\n", file.getFullPathName().toRawUTF8());
    return 0;
}
