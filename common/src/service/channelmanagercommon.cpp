/*
 * Passes the parent on to QObject, which then owns the object.
 */
#include "channelmanagercommon.h"

ChannelManagerCommon::ChannelManagerCommon(QObject *parent) : QObject(parent) { }
