/*
 * Checks how a layer is saved as a library voice, in two separate halves. The first builds the
 * dialog and reads its fields without saving; the second calls saveLayerAsVoice directly in a
 * temporary home folder, then reads the files back with readVoiceFile.
 */
#include <gtest/gtest.h>
#include "engine/mix/Layer.h"
#include "engine/SoundEngine.h"
#include "files/VoiceLibrary.h"
#include "model/KeyFrequencyTable.h"
#include "pages/SaveVoiceDialog.h"
#include "tests/support/ScopedHome.h"

TEST (SaveVoiceDialog, OffersTheLayersNameMyVoicesAndTheLibrarysCategories)
{
    auto dialog = makeSaveVoiceDialog ("Warm Pad", { "Bass", "Pads" });
    EXPECT_EQ (dialog->getName(), "Save to the library");
    ASSERT_NE (dialog->getTextEditor ("name"), nullptr);
    EXPECT_EQ (dialog->getTextEditor ("name")->getText(), "Warm Pad");
    EXPECT_EQ (dialog->getTextEditor ("category")->getText(), "My voices");
    EXPECT_EQ (dialog->getTextEditor ("description")->getText(), "");

    auto* pick = dialog->getComboBoxComponent ("pick");
    ASSERT_NE (pick, nullptr);
    EXPECT_EQ (pick->getNumItems(), 3) << "My voices is added when the library has none";
    EXPECT_EQ (pick->getItemText (2), "My voices");
    // Id 0 means no item is selected, so the category field keeps its own text until the user
    // picks one.
    EXPECT_EQ (pick->getSelectedId(), 0);
    EXPECT_EQ (pick->getText(), "");
    EXPECT_EQ (dialog->getTextEditor ("category")->getText(), "My voices") << "filling the box changes nothing";

    pick->setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (dialog->getTextEditor ("category")->getText(), "Pads");
}

TEST (SaveVoiceDialog, ABlankNameIsRefusedAndAPathLikeNameStaysInsideTheLibrary)
{
    // Must exist before the library folder is looked up or a voice saved, so that both use the
    // temporary home.
    ScopedHome home;
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    auto& layer = engine.layer (0);

    EXPECT_EQ (saveLayerAsVoice (layer, "  ", "Pads", ""), "The voice was not saved: the voice needs a name");

    const auto library = userLibraryFolder();
    for (const char* name : { "../../x", "..", "/etc/passwd" })
    {
        EXPECT_EQ (saveLayerAsVoice (layer, name, "../../y", "from a file's name"), "") << name;
        // Searches the whole home folder, not just the library, so a voice written beside it would
        // be found.
        for (const auto& file : home.get().findChildFiles (juce::File::findFiles, true, "*.voice"))
            EXPECT_TRUE (file.isAChildOf (library)) << name << " wrote " << file.getFullPathName();
    }
    // Three files for three names also shows that no save replaced an earlier one.
    EXPECT_EQ (home.get().findChildFiles (juce::File::findFiles, true, "*.voice").size(), 3);
    std::vector<LibraryVoice> own;
    readVoiceFile (library, false, own);
    ASSERT_EQ (own.size(), (size_t) 3);
    EXPECT_EQ (own[0].category, "../../y") << "the names are kept as typed inside the file";
}
