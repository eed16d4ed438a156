/*
 * Rasterises the built-in SVG text into a square, transparent bitmap.
 */
#include "resources/ProgramIcon.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include "SorvelinResourceData.h"

juce::String programIconSvg()
{
    return juce::String::fromUTF8 (SorvelinResourceData::sorvelin_svg, SorvelinResourceData::sorvelin_svgSize);
}

juce::Image programIcon (int size)
{
    // A size of 0 or less gives one pixel. If the SVG cannot be read, the image is returned blank.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, size), juce::jmax (1, size), true);
    if (const auto svg = juce::XmlDocument::parse (programIconSvg()))
        if (const auto drawable = juce::Drawable::createFromSVG (*svg))
        {
            juce::Graphics g (image);
            drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
    return image;
}
