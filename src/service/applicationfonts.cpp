#include "applicationfonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

namespace {

// The B612 Mono faces name "B612" as a second family. Qt's font database folds them into the
// plots' "B612": a bold mono face takes its "Regular" style and the family resolves as an alias of
// "B612 Mono", so every plot label drew monospaced ("0. 0"). Nothing here asks for the mono faces;
// the process's font configuration leaves them out. This has to happen before Qt first lists the
// fonts, which it does at the first font lookup.
void leaveOutFacesThatClaimThePlotFamily()
{
    static const char rejects[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><selectfont><rejectfont>
  <pattern><patelt name="family"><string>B612 Mono</string></patelt></pattern>
</rejectfont></selectfont></fontconfig>)";
    FcConfig *config = FcInitLoadConfig();
    if (config == nullptr)
        return;
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(rejects), FcTrue)
        && FcConfigBuildFonts(config))
        FcConfigSetCurrent(config);
    // The current configuration holds its own reference.
    FcConfigDestroy(config);
}

} // namespace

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
