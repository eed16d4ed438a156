#include "model/ProjectText.h"
#include "platform/WriterLock.h"

juce::MemoryBlock crLfUtf8 (const juce::String& text)
{
    return crLfUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock crLfUtf8 (const char* utf8, size_t length)
{
    juce::MemoryOutputStream out (length + length / 16 + 16);
    size_t runStart = 0;

    for (size_t i = 0; i < length; ++i)
    {
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
        {
            out.write (utf8 + runStart, i - runStart);
            out.writeByte ('\r');
            runStart = i;   // the line feed itself starts the next run
        }
    }

    out.write (utf8 + runStart, length - runStart);
    return out.getMemoryBlock();
}

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    return replaceFileWithUtf8 (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool replaceFileWithUtf8 (const juce::File& target, const char* utf8, size_t length)
{
    const auto bytes = crLfUtf8 (utf8, length);
    return replaceFileWithBytes (target, bytes.getData(), bytes.getSize());
}

namespace
{
// Whether the program saves files of this name through a hidden file: projects,
// instruments, the autosave, voices, MIDI exports and probe reports.
bool isSavedKind (const juce::File& file)
{
    return file.hasFileExtension ("sorvelin;instrument;voice;mid;midi") || file.getFileName().endsWith (".probe.txt");
}

// The file a save writes: the target itself, or, when the target is a symbolic link (or a
// chain of them), the file it points to, so that the link stays and the file it names gets
// the text, as editors do. An invalid File for a chain that never ends.
juce::File fileBehindLinks (const juce::File& target)
{
    auto file = target;
    for (int hops = 0; file.isSymbolicLink(); ++hops)
    {
        if (hops == 40)
            return {};
        file = file.getLinkedTarget();
    }
    return file;
}

// The hidden file a save of `target` writes before it replaces the target: named after the
// target, so that a save cut short leaves one such file, which the next save reuses.
juce::File savingFileFor (const juce::File& target)
{
    return target.getSiblingFile ("." + target.getFileName() + ".saving");
}

// Hidden files that saves of `target` left behind under the framework's older naming
// (".<name>_temp<hex digits><extension>") when they were cut short.
void removeOlderLeftovers (const juce::File& target)
{
    const auto prefix = "." + target.getFileNameWithoutExtension() + "_temp";
    const auto extension = target.getFileExtension();
    for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false, prefix + "*",
                                                            juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        if (! name.startsWith (prefix) || ! name.endsWith (extension))
            continue;
        const auto digits = name.substring (prefix.length(), name.length() - extension.length());
        if (digits.isNotEmpty() && digits.length() <= 8 && digits.containsOnly ("0123456789abcdef"))
            entry.getFile().deleteFile();
    }
}
} // namespace

bool replaceFileWithBytes (const juce::File& target, const void* data, size_t size)
{
    const auto file = fileBehindLinks (target);
    if (file == juce::File() || file.isDirectory())
        return false;

    // One left by a save cut short goes; one that another copy of the program is writing
    // now is that save's, and this one gives way (a link is never a save's own file).
    const auto saving = savingFileFor (file);
    if (saving.isSymbolicLink() ? ! saving.deleteFile() : saving.exists() && ! deleteUnlessBeingWritten (saving))
        return false;
    removeStaleSavingFiles (file.getParentDirectory());

    {
        // Held until the file has replaced the target: a tidy-up of the folder meanwhile, by
        // this program or another copy of it, leaves the file alone.
        const WriterLock writing (saving);
        bool written = false;
        {
            juce::FileOutputStream out (saving, 16384);
            if (out.openedOk())
            {
                written = out.write (data, size);
                out.flush();
                written = written && out.getStatus().wasOk();
            }
        }

        const juce::TemporaryFile temp (file, saving);
        if (! written || ! temp.overwriteTargetFileWithTemporary())
        {
            temp.deleteTemporaryFile();
            return false;
        }
    }

    removeOlderLeftovers (file);
    return true;
}

void removeStaleSavingFiles (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*.saving", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        const auto saved = folder.getChildFile (name.substring (1, name.length() - 7));
        if (name.length() > 8 && name.startsWithChar ('.') && isSavedKind (saved) && ! entry.getFile().isSymbolicLink())
            deleteUnlessBeingWritten (entry.getFile());
    }
}
