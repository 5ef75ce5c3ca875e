// Draws the panel artwork of the plug-in and writes it into resources/images.
//
//   quavel-make-assets <resources folder> [<preview folder>]
//
// Every texture takes a fixed seed, so a run gives the same pixels each time. With a preview
// folder it also writes the two views composed as the editor shows them (half size, widgets at
// their places) and a sheet of knob frames, switches and icons, for looking at the result.

#include "Artwork.h"
#include "PanelLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>
#include <map>

using namespace juce;
using namespace assets;

namespace
{
// One entry per generated PNG: the size the drawing must come out at and how many equal-height
// frames it is split into, which main checks before writing.
struct Asset
{
    String fileName; // juceaide turns the file name into the resource name: "bg_ui.png" is bg_ui_png
    int width, height, numFrames;
    // Called once per asset in main; the result is compared against width and height rather than
    // trusted.
    std::function<Image()> draw;
};

// The lambdas capture faces by reference, so the returned table must not be used after the
// Typefaces passed in are gone.
std::vector<Asset> makeAssetTable (const Typefaces& faces)
{
    // Strip heights divide evenly by their frame counts, e.g. big_knob 5676 / 11 = 516 pixel
    // frames and small_knob 17802 / 129 = 138, which main requires through asset.height %
    // numFrames.
    std::vector<Asset> table{
        {"bg_ui.png", 960, 1190, 1, [&]
         { return frontPanel (faces); }},
        {"bg_inside.png", 960, 1190, 1, [&]
         { return circuitBoard (faces); }},
        {"big_knob.png", 522, 5676, 11, []
         { return bigKnobStrip(); }},
        {"big_bare.png", 106, 1166, 11, []
         { return bigBareStrip(); }},
        {"small_knob.png", 152, 17802, 129, []
         { return smallKnobStrip(); }},
        {"medium_bare.png", 94, 11610, 129, []
         { return mediumBareStrip(); }},
        {"small_bare.png", 76, 9288, 129, []
         { return smallBareStrip(); }},
        {"switch_on.png", 112, 60, 1, []
         { return slideSwitch (true); }},
        {"switch_off.png", 112, 60, 1, []
         { return slideSwitch (false); }},
        {"switch_up.png", 68, 94, 1, []
         { return verticalSwitch (true); }},
        {"switch_down.png", 68, 94, 1, []
         { return verticalSwitch (false); }},
        {"velkin_on.png", 400, 42, 1, [&]
         { return noiseBar (faces, true); }},
        {"velkin_off.png", 400, 42, 1, [&]
         { return noiseBar (faces, false); }},
        {"oversample_off.png", 36, 42, 1, []
         { return oversampleButton (false); }},
        {"oversample_on.png", 36, 42, 1, []
         { return oversampleButton (true); }},
        {"label.png", 120, 43, 1, []
         { return labelPlate (120, 43, 31); }},
        {"label2.png", 214, 43, 1, []
         { return labelPlate (214, 43, 32); }},
        {"lock.png", 64, 64, 1, []
         { return padlock (false); }},
        {"unlock.png", 64, 64, 1, []
         { return padlock (true); }},
    };
    const char* items[] = {"OFF", "2X", "4X", "8X", "16X"};
    // Numbered from 1, so items[0] "OFF" becomes oversample_1.png and "16X" becomes
    // oversample_5.png; text is captured by value because the String dies with each loop pass.
    for (int i = 0; i < 5; ++i)
    {
        const String text (items[i]);
        table.push_back ({"oversample_" + String (i + 1) + ".png", 158, 50, 1, [&faces, text]
                          { return oversampleItem (faces, text); }});
    }
    struct TopBarIcon
    {
        const char* stem;
        Glyph glyph;
        int width, height;
    };
    // Each icon yields two assets, on and off, so these eight entries add sixteen files named like
    // "save_on_2x.png".
    const TopBarIcon icons[] = {{"prev", Glyph::previous, 42, 24}, {"next", Glyph::next, 42, 24}, {"save", Glyph::save, 62, 50}, {"delete", Glyph::remove, 62, 50}, {"random", Glyph::dice, 62, 50}, {"bell", Glyph::bell, 40, 40}, {"more", Glyph::more, 40, 40}, {"bypass", Glyph::power, 40, 40}};
    for (const auto& icon : icons)
        for (bool isOn : {true, false})
        {
            // icon is copied into the lambda because the icons array is local and gone once the
            // table is returned.
            table.push_back ({String (icon.stem) + (isOn ? "_on_2x.png" : "_off_2x.png"), icon.width, icon.height, 1, [icon, isOn]
                              { return topBarGlyph (icon.glyph, icon.width, icon.height, isOn); }});
        }
    return table;
}

Typeface::Ptr loadTypeface (const File& file)
{
    MemoryBlock data;
    // A missing or unreadable font file gives nullptr, which main reports before any drawing
    // starts.
    if (!file.loadFileAsData (data))
        return nullptr;
    return Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

bool writePng (const Image& image, const File& file)
{
    // JUCE's FileOutputStream writes from the end of an existing file, so removing it first keeps
    // stale bytes from staying in front of the new PNG.
    file.deleteFile();
    FileOutputStream out (file);
    PNGImageFormat png;
    // False when the file cannot be opened or encoding fails; main counts either as a failure.
    return out.openedOk() && png.writeImageToStream (image, out);
}

std::unique_ptr<Drawable> loadIcon (const File& iconsFolder, const String& name, Colour colour)
{
    // A missing or unparsable file yields null, and callers skip drawing in that case.
    auto drawable = Drawable::createFromSVGFile (iconsFolder.getChildFile (name));
    if (drawable != nullptr)
        drawable->replaceColour (Colours::black, colour);
    return drawable;
}

// ------------------------------------------------------------------------------------------------
// Previews: the two views as the editor composes them, at the panel's own size.

struct Preview
{
    // Filled by main with the decoded PNGs, keyed by file name; lookups use operator[], so an
    // unknown name adds an empty entry rather than failing.
    std::map<String, Image> images;
    // Bound to the Typefaces in main, which must outlive this object.
    const Typefaces& faces;
    File iconsFolder;

    // Cuts frame number frame out of a vertical strip and draws it at half size; for small_knob,
    // frame 64 is read from y = 64 * 138 = 8832 and drawn as 76 x 69.
    void frame (Graphics& g, const String& name, int numFrames, int frame, Point<float> at)
    {
        const auto& strip = images[name];
        const int fw = strip.getWidth(), fh = strip.getHeight() / numFrames;
        g.drawImage (strip, (int) at.x, (int) at.y, fw / 2, fh / 2, 0, frame * fh, fw, fh);
    }

    void image (Graphics& g, const String& name, Rectangle<float> at)
    {
        const auto& im = images[name];
        // Stretched to the box, so the 2x icons land at half their pixel size, e.g. save at 62 x
        // 50 into 31 x 25.
        g.drawImage (im, at, RectanglePlacement::stretchToFit);
    }

    void text (Graphics& g, const String& s, Rectangle<float> box, float size, bool bold, Colour colour, float hScale = 1.0f)
    {
        drawText (g, s, box, makeFont (bold ? faces.bold : faces.regular, size * 1.0f, hScale), colour);
    }

    void topBar (Graphics& g)
    {
        if (auto logo = loadIcon (iconsFolder, "zembrotlogo.svg", Colour (0xFFD2D2D2)))
            logo->drawWithin (g, {5, 5, 35, 35}, RectanglePlacement::centred, 1.0f);
        text (g, "QUAVEL", {44, -1, 150, 46}, 22.0f, true, Colour (0xFFD2D2D2));
        // Reduced by one pixel so the one-pixel outline falls inside the group box.
        for (auto box : {layout::presetGroup, layout::settingsGroup})
        {
            g.setColour (Colour (0xFF232323));
            g.fillRoundedRectangle (box.reduced (1.0f), 3.0f);
            g.setColour (Colour (0xFF0A0A0B));
            g.drawRoundedRectangle (box.reduced (1.0f), 3.0f, 1.0f);
        }
        g.setColour (Colour (0xFF2E2F30));
        g.fillRoundedRectangle ({168, 10, 112, 25}, 3.0f);
        text (g, "Init", {168, 10, 112, 25}, 13.0f, false, Colour (0xFFD2D2D2));
        image (g, "prev_off_2x.png", {147, 10, 21, 12});
        image (g, "next_on_2x.png", {147, 24, 21, 12});
        image (g, "save_off_2x.png", {281, 10, 31, 25});
        image (g, "delete_off_2x.png", {313, 10, 31, 25});
        image (g, "random_on_2x.png", {345, 10, 31, 25});
        image (g, "bell_off_2x.png", {384, 13, 20, 20});
        image (g, "more_off_2x.png", {414, 13, 20, 20});
        image (g, "bypass_on_2x.png", {444, 13, 20, 20});
    }

    void viewSwitch (Graphics& g, bool circuit)
    {
        image (g, circuit ? "switch_on.png" : "switch_off.png", layout::viewSwitch);
        const Colour lit (0xFFE8D97A), unlit (0xFF2C2B2E);
        text (g, "FRONT", layout::frontLabel, 10.5f, false, circuit ? unlit : lit);
        text (g, "CIRCUIT", layout::circuitLabel, 10.5f, false, circuit ? lit.darker (0.15f) : unlit);
        text (g, "View", layout::viewCaption, 14.0f, true, Colour (0xFF191B1C));
    }

    // selectedBand chooses both the big knob frame and which of the eleven band labels is lit, so
    // it must lie in 0 to 10.
    Image front (int selectedBand)
    {
        // Half the 960 x 1190 background, matching the half-size drawing in frame.
        Image im (Image::ARGB, 480, 595, true);
        Graphics g (im);
        g.setImageResamplingQuality (Graphics::mediumResamplingQuality); // as the editor draws them
        image (g, "bg_ui.png", {0, 0, 480, 595});
        // One frame per small knob, so layout::smallKnobs must have no more than four entries.
        const int smallFrames[] = {0, 64, 100, 128};
        for (size_t i = 0; i < layout::smallKnobs.size(); ++i)
            frame (g, "small_knob.png", 129, smallFrames[i], layout::smallKnobs[i]);
        frame (g, "big_knob.png", 11, selectedBand, layout::bigKnob);
        image (g, "switch_on.png", layout::softClipSwitch);
        const Colour lit (0xFFE8D97A), unlit (0xFF2C2B2E);
        for (int i = 0; i < 11; ++i)
            text (g, layout::bandTexts[(size_t) i], layout::bandLabels[(size_t) i], 13.0f, false, i == selectedBand ? lit : unlit, 1.1f);
        for (size_t i = 0; i < layout::frontCaptions.size(); ++i)
            text (g, layout::frontCaptionTexts[i], layout::frontCaptions[i], 14.0f, true, Colour (0xFF191B1C));
        text (g, " OFF", layout::softClipOffLabel, 10.5f, false, unlit);
        text (g, "ON ", layout::softClipOnLabel, 10.5f, false, lit);
        viewSwitch (g, false);
        image (g, "lock.png", {402, 85, 13, 13});
        // Drawn last so the top bar sits over the background.
        topBar (g);
        return im;
    }

    Image circuit()
    {
        Image im (Image::ARGB, 480, 595, true);
        Graphics g (im);
        g.setImageResamplingQuality (Graphics::mediumResamplingQuality); // as the editor draws them
        image (g, "bg_inside.png", {0, 0, 480, 595});
        frame (g, "big_bare.png", 11, 3, layout::bigBare);
        frame (g, "small_bare.png", 129, 40, layout::impedanceKnob);
        for (size_t k = 0; k < layout::bandKnobs.size(); ++k)
            frame (g, "small_bare.png", 129, (int) (k * 13 % 129), layout::bandKnobs[k]);
        frame (g, "small_bare.png", 129, 90, layout::noiseVolumeKnob);
        image (g, "oversample_3.png", layout::oversamplingBox);
        image (g, "oversample_off.png", layout::oversamplingSwitch);
        image (g, "velkin_on.png", layout::noiseSwitch);
        image (g, "switch_up.png", layout::bandBypassSwitch);
        for (size_t i = 0; i < layout::plates.size(); ++i)
        {
            // Plate 2 takes the wider 214-pixel plate; the others use the 120-pixel one.
            image (g, i == 2 ? "label2.png" : "label.png", layout::plates[i]);
            // The text box is 18 pixels wider than its plate and 24 tall, keeping the same centre
            // so the rotation below turns the text about the plate's middle.
            const auto box = layout::plates[i].withSizeKeepingCentre (layout::plates[i].getWidth() + 18, 24);
            // Restores the transform at the end of each pass, so the small rotation does not pile
            // up from plate to plate.
            Graphics::ScopedSaveState state (g);
            g.addTransform (AffineTransform::rotation (-0.012217305f, box.getCentreX(), box.getCentreY()));
            drawText (g, layout::plateTexts[i], box, makeFont (faces.typewriter, 9.0f, 0.95f).boldened(), Colour (0xFF191B1C));
        }
        text (g, "Oversampling", layout::oversamplingCaption, 13.0f, true, Colour (0xFF191B1C), 1.1f);
        text (g, "On", layout::bandBypassOnLabel, 13.0f, false, Colour (0xFFE8D97A).darker (0.15f), 1.1f);
        viewSwitch (g, true);
        topBar (g);
        return im;
    }

    /** Knob frames in rows, then every small image, on a mid grey. */
    Image sheet()
    {
        // Filled grey, so the transparent edges of the knob and switch images show against it.
        Image im (Image::ARGB, 1400, 1100, true);
        Graphics g (im);
        g.fillAll (Colour (0xFF77797B));
        // Shared by row and place; each row moves it down by its tallest item plus a gap.
        float y = 10.0f;
        auto row = [&] (const String& name, int numFrames, std::initializer_list<int> frames, float scale)
        {
            const auto& strip = images[name];
            const int fw = strip.getWidth(), fh = strip.getHeight() / numFrames;
            float x = 10.0f;
            for (int f : frames)
            {
                // At scale 0.4 a big_knob frame of 522 x 516 is drawn as 208 x 206 after
                // truncation, and x advances by 208.8 + 6.
                g.drawImage (strip, (int) x, (int) y, (int) ((float) fw * scale), (int) ((float) fh * scale), 0, f * fh, fw, fh);
                x += (float) fw * scale + 6.0f;
            }
            y += (float) fh * scale + 8.0f;
        };
        row ("big_knob.png", 11, {0, 1, 2, 3, 4, 5}, 0.4f);
        row ("small_knob.png", 129, {0, 16, 32, 48, 64, 80, 96, 112, 128}, 1.0f);
        row ("medium_bare.png", 129, {0, 32, 64, 96, 128}, 1.0f);
        row ("small_bare.png", 129, {0, 16, 32, 48, 64, 80, 96, 112, 128}, 1.0f);
        row ("big_bare.png", 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1.0f);
        float x = 10.0f;
        auto place = [&] (const String& name)
        {
            const auto& img = images[name];
            g.drawImageAt (img, (int) x, (int) y);
            x += (float) img.getWidth() + 8.0f;
        };
        // The tallest item in this row is switch_up at 94 pixels, so the step of 100 below leaves
        // a six-pixel gap.
        for (auto n : {"switch_off.png", "switch_on.png", "switch_down.png", "switch_up.png", "oversample_off.png", "oversample_on.png", "lock.png", "unlock.png", "label.png", "label2.png"})
            place (n);
        y += 100.0f;
        x = 10.0f;
        for (auto n : {"velkin_off.png", "velkin_on.png"})
            place (n);
        y += 50.0f;
        x = 10.0f;
        for (int i = 1; i <= 5; ++i)
            place ("oversample_" + String (i) + ".png");
        y += 60.0f;
        x = 10.0f;
        g.setColour (Colour (0xFF1F2020));
        // A dark band five pixels above the row, so the on and off states of the top bar icons can
        // be told apart.
        g.fillRect (0.0f, y - 5.0f, 1400.0f, 70.0f);
        for (auto stem : {"prev", "next", "save", "delete", "random", "bell", "more", "bypass"})
            for (auto state : {"_off_2x.png", "_on_2x.png"})
                place (String (stem) + state);
        y += 70.0f;
        x = 10.0f;
        g.setColour (Colour (0xFFD2D2D2));
        // A light band under the SVG icons, which are drawn near black.
        g.fillRect (0.0f, y - 5.0f, 1400.0f, 70.0f);
        for (auto f : iconsFolder.findChildFiles (File::findFiles, false, "*.svg", File::FollowSymlinks::no))
            if (auto d = loadIcon (iconsFolder, f.getFileName(), Colour (0xFF202020)))
            {
                // Each icon is fitted to a 56-pixel square and spaced 66 pixels apart.
                d->drawWithin (g, {x, y, 56, 56}, RectanglePlacement::centred, 1.0f);
                x += 66.0f;
            }
        return im;
    }
};
} // namespace

int main (int argc, char* argv[])
{
    // Sets up JUCE's GUI subsystems, which fonts, Graphics and image codecs depend on, for the
    // whole run.
    ScopedJuceInitialiser_GUI juce;
    if (argc < 2)
    {
        std::cerr << "usage: quavel-make-assets <resources folder> [<preview folder>]\n";
        // Exit code 2 marks a usage error, apart from the 1 used for failed fonts or assets.
        return 2;
    }
    // Resolved against the working directory; JUCE's getChildFile also takes an absolute path as
    // given.
    const File resources = File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto fonts = resources.getChildFile ("fonts");
    Typefaces faces{loadTypeface (fonts.getChildFile ("OpenSansRegular.ttf")), loadTypeface (fonts.getChildFile ("OpenSansBold.ttf")), loadTypeface (fonts.getChildFile ("Typewriter.otf"))};
    // All three faces are needed, since the asset drawings use the regular, bold and typewriter
    // faces.
    if (faces.regular == nullptr || faces.bold == nullptr || faces.typewriter == nullptr)
    {
        std::cerr << "cannot read the fonts in " << fonts.getFullPathName() << "\n";
        return 1;
    }
    const auto imagesFolder = resources.getChildFile ("images");
    imagesFolder.createDirectory();

    // Built before the loop so each decoded image can be kept for the previews.
    Preview preview{{}, faces, resources.getChildFile ("icons")};
    int failures = 0;
    for (const auto& asset : makeAssetTable (faces))
    {
        const auto image = asset.draw();
        const auto file = imagesFolder.getChildFile (asset.fileName);
        // A wrong size or a height that frames cannot split evenly stops the write, so a bad strip
        // never replaces the file on disk.
        const bool sizeMatches = image.getWidth() == asset.width && image.getHeight() == asset.height && asset.height % asset.numFrames == 0;
        if (!sizeMatches || !writePng (image, file))
        {
            std::cerr << asset.fileName << ": " << (sizeMatches ? "cannot write" : "wrong size") << "\n";
            ++failures;
            // The asset is left out of the preview map, which is fine because previews are skipped
            // once anything has failed.
            continue;
        }
        // Read it back as the plug-in will.
        const auto decoded = ImageFileFormat::loadFrom (file);
        // A file that cannot be decoded gives an invalid image, which shows here as 0 x 0.
        if (decoded.getWidth() != asset.width || decoded.getHeight() != asset.height)
        {
            std::cerr << asset.fileName << ": decodes to " << decoded.getWidth() << " x " << decoded.getHeight() << "\n";
            ++failures;
        }
        std::cout << asset.fileName << " " << asset.width << " x " << asset.height;
        if (asset.numFrames > 1)
            std::cout << ", " << asset.numFrames << " frames of " << asset.width << " x " << asset.height / asset.numFrames;
        std::cout << ", " << file.getSize() << " bytes\n";
        preview.images[asset.fileName] = decoded;
    }

    // Previews read from the map of every asset, so they are made only when all assets were
    // written and read back correctly.
    if (argc > 2 && failures == 0)
    {
        const File out = File::getCurrentWorkingDirectory().getChildFile (argv[2]);
        out.createDirectory();
        // Two front views that differ only in the band selected, 3 or 0.
        writePng (preview.front (3), out.getChildFile ("front.png"));
        writePng (preview.front (0), out.getChildFile ("front-linear.png"));
        writePng (preview.circuit(), out.getChildFile ("circuit.png"));
        writePng (preview.sheet(), out.getChildFile ("sheet.png"));
        std::cout << "previews in " << out.getFullPathName() << "\n";
    }
    // Returns 1 when any asset failed, even though every other file was still written.
    return failures == 0 ? 0 : 1;
}
