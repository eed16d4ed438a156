#include "model/JsonText.h"
#include <gtest/gtest.h>

// The fast writer must give the framework's text exactly, numbers above all: the files are
// compared as text to tell whether anything changed.
TEST (JsonText, SameTextAsTheFramework)
{
    juce::Random random (3);
    juce::Array<juce::var> numbers;
    for (double d : { 0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 0.25, 1.0 / 3.0, 97.5, 440.0, 1.0e-5, 1.1e-5, 9.99e-6,
                      999999.0, 1.0e6, 1.0e7 + 0.5, 123456.789, -2147483648.0, 3.0e300, 1.0e-300, (double) 0.8f, (double) 0.7f, (double) 6000.0f })
        numbers.add (d);
    for (int i = 0; i < 20000; ++i)
    {
        const double magnitude = std::pow (10.0, random.nextDouble() * 14.0 - 7.0);
        numbers.add ((random.nextBool() ? -1.0 : 1.0) * magnitude * random.nextDouble());
        numbers.add ((double) random.nextFloat());
        numbers.add (random.nextInt (1000) * 0.25);
    }
    numbers.add (std::numeric_limits<double>::infinity());
    numbers.add (std::nan (""));

    auto* inner = new juce::DynamicObject();
    inner->setProperty ("plain", "text");
    inner->setProperty ("quoted \"key\"", juce::String::fromUTF8 ("tab\there, line\nbreak, \xc3\xbc and \xf0\x9f\x8e\xb9"));
    inner->setProperty ("empty object", new juce::DynamicObject());
    inner->setProperty ("empty array", juce::Array<juce::var>());
    inner->setProperty ("flags", juce::Array<juce::var> { true, false, juce::var(), 7, (juce::int64) 1 << 40 });

    auto* root = new juce::DynamicObject();
    root->setProperty ("numbers", numbers);
    root->setProperty ("nested", juce::Array<juce::var> { juce::var (inner), juce::Array<juce::var> { juce::Array<juce::var> { 1 } } });
    const juce::var value (root);

    const auto framework = juce::JSON::toString (value);
    const auto fast = jsonText (value);
    EXPECT_TRUE (fast == framework);
    if (fast != framework)
    {
        int i = 0;
        while (i < fast.length() && fast[i] == framework[i])
            ++i;
        ADD_FAILURE() << "first difference: " << fast.substring (i - 40, i + 40) << " | " << framework.substring (i - 40, i + 40);
    }
}
