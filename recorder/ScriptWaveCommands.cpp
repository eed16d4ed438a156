// The wave editor's commands: draw (a pen stroke along a path of points of the shown
// frame) and unknot (a control point removed). A point is x along the frame (0 to 1) and
// the sample value y (-1 to 1, +1 at the top).
#include "editors/WaveEditor.h"
#include "recorder/CursorOverlay.h"
#include "recorder/ScriptCommands.h"

namespace
{
juce::Point<float> framePointToPixel (const WaveEditor& editor, juce::Point<float> point)
{
    return { juce::jlimit (0.0f, (float) editor.getWidth(), point.x * (float) editor.getWidth()), editor.yOfValue (point.y) };
}

juce::Point<float> inWindow (Recorder& r, WaveEditor& editor, juce::Point<float> pixel)
{
    return r.host.window().getLocalPoint (&editor, pixel);
}

// The pen's pixels along the path and the path's length up to each of them.
struct Stroke
{
    std::vector<juce::Point<float>> pixels;
    std::vector<float> lengths;

    // The point a fraction t of the way along the path, at an even speed.
    juce::Point<float> at (double t) const
    {
        const float d = (float) t * lengths.back();
        size_t i = 1;
        while (i + 1 < pixels.size() && d > lengths[i])
            ++i;
        const float segment = lengths[i] - lengths[i - 1];
        const float f = segment > 0.0f ? juce::jlimit (0.0f, 1.0f, (d - lengths[i - 1]) / segment) : 1.0f;
        return pixels[i - 1] + (pixels[i] - pixels[i - 1]) * f;
    }
};

bool parseDraw (Recorder& r, const juce::StringArray& tokens)
{
    const double seconds = juce::jmax (0.05, scriptNumber (tokens[1]));
    std::vector<juce::Point<float>> points;
    for (int i = 2; i + 1 < tokens.size(); i += 2)
        points.push_back ({ (float) scriptNumber (tokens[i]), (float) scriptNumber (tokens[i + 1]) });

    auto missing = onceMissing (r, "draw", "wave editor");
    addCursorMoveStep (r, [&r, first = points.front()]
    {
        auto* editor = r.host.waveEditor();
        return editor != nullptr ? inWindow (r, *editor, framePointToPixel (*editor, first)) : cursorPoint (r);
    }, 0.3);

    auto stroke = std::make_shared<Stroke>();
    RecorderStep step;
    step.duration = seconds;
    step.onStart = [&r, stroke, points, missing]
    {
        auto* editor = r.host.waveEditor();
        if (editor == nullptr)
            return missing();
        stroke->pixels.clear();
        stroke->lengths.clear();
        for (const auto& p : points)
        {
            const auto pixel = framePointToPixel (*editor, p);
            stroke->lengths.push_back (stroke->pixels.empty() ? 0.0f : stroke->lengths.back() + pixel.getDistanceFrom (stroke->pixels.back()));
            stroke->pixels.push_back (pixel);
        }
        r.mouse.send (*editor, ScriptMouse::press, stroke->pixels.front(), juce::ModifierKeys::leftButtonModifier);
    };
    step.onProgress = [&r, stroke] (double t)
    {
        auto* editor = r.host.waveEditor();
        if (editor == nullptr || stroke->pixels.empty())
            return;
        const auto p = stroke->at (t);
        r.mouse.send (*editor, ScriptMouse::drag, p, juce::ModifierKeys::leftButtonModifier);
        r.host.overlay().pressed = true;
        setCursor (r, inWindow (r, *editor, p));
    };
    // The pen is lifted without a release, as the stroke leaves it.
    step.onEnd = [&r] { setRing (r, false); };
    r.addStep (std::move (step));
    return true;
}

bool parseUnknot (Recorder& r, const juce::StringArray& tokens)
{
    const juce::Point<float> point ((float) scriptNumber (tokens[1]), (float) scriptNumber (tokens[2]));
    auto missing = onceMissing (r, "unknot", "wave editor");
    addActionStep (r, 0.25, [&r, point, missing]
    {
        auto* editor = r.host.waveEditor();
        if (editor == nullptr)
            return missing();
        const auto pixel = framePointToPixel (*editor, point);
        setCursor (r, inWindow (r, *editor, pixel));
        editor->removePointAt (pixel);
    });
    return true;
}
} // namespace

std::optional<bool> parseWaveCommand (Recorder& r, const juce::String& command, const juce::StringArray& tokens, juce::String&)
{
    if (command == "draw")
        return parseDraw (r, tokens);
    if (command == "unknot")
        return parseUnknot (r, tokens);
    return std::nullopt;
}
