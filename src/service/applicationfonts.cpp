#include "applicationfonts.h"

#include "meanwhile.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

#include <future>

namespace {

// The B612 Mono faces name "B612" as a second family. Qt's font database folds them into the
// plots' "B612": a bold mono face takes its "Regular" style and the family resolves as an alias of
// "B612 Mono", so every plot label drew monospaced ("0. 0"). Nothing here asks for the mono faces;
// the process's font configuration leaves them out. This has to happen before Qt first lists the
// fonts, which it does at the first font lookup.
//
// The system's configuration with those faces left out, its fonts read; null when fontconfig gives
// none. Only fontconfig is called: it can be built on any thread.
FcConfig *configurationWithoutFacesThatClaimThePlotFamily()
{
    static const char rejects[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><selectfont><rejectfont>
  <pattern><patelt name="family"><string>B612 Mono</string></patelt></pattern>
</rejectfont></selectfont></fontconfig>)";
    FcConfig *config = FcInitLoadConfig();
    if (config == nullptr)
        return nullptr;
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(rejects), FcTrue)
        && FcConfigBuildFonts(config))
        return config;
    FcConfigDestroy(config);
    return nullptr;
}

// The configuration prepareApplicationFonts builds meanwhile; not valid when it builds none.
std::future<FcConfig *> &preparedConfiguration()
{
    static std::future<FcConfig *> prepared;
    return prepared;
}

void leaveOutFacesThatClaimThePlotFamily()
{
    std::future<FcConfig *> &prepared = preparedConfiguration();
    FcConfig *config = prepared.valid() ? prepared.get() : configurationWithoutFacesThatClaimThePlotFamily();
    if (config == nullptr)
        return;
    FcConfigSetCurrent(config);
    // The current configuration holds its own reference.
    FcConfigDestroy(config);
}

} // namespace

void prepareApplicationFonts()
{
    // Qt's platform plugin takes DESKTOP_STARTUP_ID out of the environment while the application
    // object is made, and fontconfig reads the environment as it loads: a read during that removal
    // can miss a variable. A start that has it builds the configuration in installApplicationFonts.
    std::future<FcConfig *> &prepared = preparedConfiguration();
    if (prepared.valid() || qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID"))
        return;
    prepared = startMeanwhile(configurationWithoutFacesThatClaimThePlotFamily);
}

void installApplicationFonts()
{
    leaveOutFacesThatClaimThePlotFamily();
    // Every font the build put into the resources; which ones are there depends on the fonts
    // installed where it was built, so none is named here.
    QStringList fonts = QDir(QStringLiteral(":/fonts")).entryList(QDir::Files, QDir::Name);
    // The variable icon font names its family after its default optical size ("... 48pt"); the
    // documents ask for the plain family, so that name is made to reach it.
    const QString iconFamily = QStringLiteral("Material Symbols Outlined");
    for (const QString &font : std::as_const(fonts)) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + font);
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            if (family != iconFamily && family.startsWith(iconFamily))
                QFont::insertSubstitution(iconFamily, family);
        }
    }
    QFont::insertSubstitution(QStringLiteral("monospace"), QStringLiteral("Inconsolata"));
    QFont defaultFont(QStringLiteral("Inter"));
    defaultFont.setPixelSize(13);
    QGuiApplication::setFont(defaultFont);
}
