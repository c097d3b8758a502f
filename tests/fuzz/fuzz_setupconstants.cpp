// Setup-constants files: any bytes as a file imported into the session constants, and as the
// document beneath. A file that does not read is refused with a reason, and the import changes
// nothing and shows nothing; one that reads saves, and the saved file reads as the same document
// and saves as the same bytes. An import applies every value of the file and says so once; the
// constants exported then import into an empty session as the same rows.
#include "fuzzsupport.h"

#include "sessionconstantsmodel.h"
#include "setupconstantsdocument.h"
#include "toastmanager.h"

#include <cmath>
#include <cstdio>

namespace {

bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool same(const SetupConstantsEntry &a, const SetupConstantsEntry &b)
{
    return a.channelId == b.channelId && same(a.value, b.value) && a.valueStr == b.valueStr && a.name == b.name
        && a.units == b.units;
}

bool same(const SetupConstantsDocument &a, const SetupConstantsDocument &b)
{
    if (a.version != b.version || a.sections.size() != b.sections.size())
        return false;
    for (qsizetype i = 0; i < a.sections.size(); ++i) {
        const SetupConstantsSection &x = a.sections.at(i);
        const SetupConstantsSection &y = b.sections.at(i);
        if (x.name != y.name || x.entries.size() != y.entries.size())
            return false;
        for (qsizetype k = 0; k < x.entries.size(); ++k) {
            if (!same(x.entries.at(k), y.entries.at(k)))
                return false;
        }
    }
    return true;
}

bool sameRows(const SessionConstantsModel &a, const SessionConstantsModel &b)
{
    if (a.rows().size() != b.rows().size())
        return false;
    for (qsizetype i = 0; i < a.rows().size(); ++i) {
        const SessionConstantRow &x = a.rows().at(i);
        const SessionConstantRow &y = b.rows().at(i);
        if (x.channelId != y.channelId || x.name != y.name || x.units != y.units || x.hasOverride != y.hasOverride
            || !same(x.overrideValue, y.overrideValue))
            return false;
    }
    return true;
}

// The document as text, for the report of one that does not read back.
QString described(const SetupConstantsDocument &document)
{
    QString text = QStringLiteral("version %1\n").arg(document.version);
    for (const SetupConstantsSection &section : document.sections) {
        text += QStringLiteral("section '%1'\n").arg(section.name);
        for (const SetupConstantsEntry &e : section.entries)
            text += QStringLiteral("  %1 %2 '%3' '%4' '%5'\n")
                        .arg(e.channelId)
                        .arg(e.value, 0, 'g', 17)
                        .arg(e.valueStr, e.name, e.units);
    }
    return text;
}

int toasts = 0;

void checkDocument(const QString &path, const QString &folder)
{
    SetupConstantsDocument document;
    QString error;
    if (!loadSetupConstants(path, &document, &error)) {
        FuzzSupport::require(!error.isEmpty(), "a file that does not read says why");
        return;
    }
    const QString saved = folder + QStringLiteral("/saved.yaml");
    FuzzSupport::require(saveSetupConstants(saved, document, &error), "a document that reads saves");
    SetupConstantsDocument again;
    FuzzSupport::require(loadSetupConstants(saved, &again, &error), "a saved document reads");
    document.version = std::max(document.version, 1);
    if (!same(again, document))
        std::fprintf(stderr, "read:\n%s\nsaved and read:\n%s\n", qPrintable(described(document)),
                     qPrintable(described(again)));
    FuzzSupport::require(same(again, document), "a saved document reads as the same document");
    const QString resaved = folder + QStringLiteral("/resaved.yaml");
    FuzzSupport::require(saveSetupConstants(resaved, again, &error), "a read document saves");
    FuzzSupport::require(FuzzSupport::readFile(resaved) == FuzzSupport::readFile(saved),
                         "a saved document reads and saves as the same bytes");
}

void checkImport(const QString &path, const QString &folder)
{
    toasts = 0;
    SessionConstantsModel model;
    if (!model.importFromYaml(path).isEmpty()) {
        FuzzSupport::require(model.rowCount() == 0 && toasts == 0, "a refused import changes and shows nothing");
        return;
    }
    FuzzSupport::require(toasts == 1, "an import says once what it did");
    SetupConstantsDocument document;
    FuzzSupport::require(loadSetupConstants(path, &document), "an imported file reads");
    const QHash<KavoriId, double> values = setupConstantValues(document);
    FuzzSupport::require(model.rowCount() == values.size(), "every constant of the file has a row");
    for (const SessionConstantRow &row : model.rows())
        FuzzSupport::require(row.hasOverride && same(row.overrideValue, values.value(KavoriId(row.channelId))),
                             "every value of the file is applied");
    const QString exported = folder + QStringLiteral("/exported.yaml");
    FuzzSupport::require(model.exportToYaml(exported).isEmpty(), "imported constants export");
    SessionConstantsModel again;
    FuzzSupport::require(again.importFromYaml(exported).isEmpty(), "exported constants import");
    FuzzSupport::require(sameRows(again, model), "exported constants import as the same rows");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    // Listened to, as by a window's toast overlay, so that every toast is counted.
    QObject::connect(&ToastManager::instance(), &ToastManager::toastRequested, [] { ++toasts; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = FuzzSupport::freshFolder(QStringLiteral("constants"));
    const QString path = folder + QStringLiteral("/input.yaml");
    FuzzSupport::writeFile(path, FuzzSupport::bytes(data, size));
    checkDocument(path, folder);
    checkImport(path, folder);
    return 0;
}
