// Writes the program's icon into a freedesktop icon theme folder: a PNG for each of the
// hicolor sizes and the SVG for desktops that scale icons themselves.
//     sorvelin_icon_files <folder>    makes <folder>/hicolor/<n>x<n>/apps/sorvelin.png ...
#include <juce_gui_basics/juce_gui_basics.h>
#include <iostream>
#include "resources/ProgramIcon.h"

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: sorvelin_icon_files <folder>" << std::endl;
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const auto theme = juce::File (juce::String::fromUTF8 (argv[1])).getChildFile ("hicolor");

    for (int size : { 16, 22, 24, 32, 48, 64, 128, 256, 512 })
    {
        const auto file = theme.getChildFile (juce::String (size) + "x" + juce::String (size)).getChildFile ("apps").getChildFile ("sorvelin.png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (programIcon (size), out))
        {
            std::cerr << "could not write " << file.getFullPathName() << std::endl;
            return 1;
        }
    }

    const auto svg = theme.getChildFile ("scalable").getChildFile ("apps").getChildFile ("sorvelin.svg");
    svg.getParentDirectory().createDirectory();
    if (! svg.replaceWithText (programIconSvg()))
    {
        std::cerr << "could not write " << svg.getFullPathName() << std::endl;
        return 1;
    }
    return 0;
}
