/*
 * Tests how brightness and contrast stored in the product settings file reach the shared image
 * store. They are read and clamped, and the images are derived on the constructing thread.
 * Instances share one store, which derives a new image set only when the stored values differ from
 * those it holds.
 */
#include "StateTestSupport.h"

namespace
{
void writeProductSettings (const std::filesystem::path& folder, const std::string& attributes)
{
    writeFile (folder / "Quavel.zbs", std::string (xmlDeclaration) + "\n<Quavel_GLOBAL_SETTINGS " + attributes + "/>\n");
}
} // namespace

using ImageStoreSettings = QuavelTest;

TEST_F (ImageStoreSettings, StoredBrightnessOrContrastDerivesTheImagesDuringConstruction)
{
    struct Case
    {
        const char* name;
        const char* attributes;
        float brightness, contrast;
    };
    // In the third case a brightness of 0.9 comes back as 0.5, while a contrast of 0.1 is kept as
    // written.
    const Case cases[] = {
        {"brightness only", "Brightness=\"0.25\"", 0.25f, 0.0f},
        {"contrast only", "Contrast=\"-0.3\"", 0.0f, -0.3f},
        {"both, clamped", "Brightness=\"0.9\" Contrast=\"0.1\"", 0.5f, 0.1f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeProductSettings (settingsFolder(), c.attributes);

        Quavel q;
        ASSERT_NE (q.sharedData, nullptr);
        EXPECT_FLOAT_EQ (q.sharedData->getBrightness(), c.brightness);
        EXPECT_FLOAT_EQ (q.sharedData->getContrast(), c.contrast);
        EXPECT_FALSE (q.sharedData->isThreadRunning()) << "derived on the constructing thread";
        EXPECT_NE (q.lookAndFeel, nullptr);
    }
}

TEST_F (ImageStoreSettings, InstancesShareTheStoreAndRederiveOnlyForNewValues)
{
    struct Case
    {
        const char* name;
        const char* attributes;
        bool expectNewSet;
    };
    // The cases run in order against one shared store: zeros derive no new set, 0.2 derives one,
    // and the same 0.2 again reuses it.
    const Case cases[] = {
        {"zero settings", "Brightness=\"0\" Contrast=\"0\"", false},
        {"new values", "Brightness=\"0.2\"", true},
        {"the values the store already holds", "Brightness=\"0.2\"", false},
    };

    Quavel first;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeProductSettings (settingsFolder(), c.attributes);
        const auto images = first.sharedData->getImages();

        Quavel second;
        EXPECT_EQ (first.sharedData, second.sharedData);
        EXPECT_EQ (second.sharedData->getImages() != images, c.expectNewSet);
    }
}
