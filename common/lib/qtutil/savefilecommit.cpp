#include "savefilecommit.h"

#include <QSaveFile>

bool commitSaveFile(QSaveFile &file)
{
    if (!file.isOpen() || !file.flush() || file.error() != QFileDevice::NoError)
        return false;
    return file.commit();
}
