/*
 * Writes and reads one push notification: the int code, then only the data that code carries. The
 * two switches must list the same codes in the same way, or the reader falls out of step with the
 * bytes.
 */
#include "protocol/Notifications.h"

#include "protocol/Protocol.h"

void AppendNotification(WireBuffer& out, const Notification& notification) {
  out.AppendInt(notification.code);
  switch (notification.code) {
    case NOTIFY_ENTRIES_ADDED: AppendFileList(out, notification.entries); break;
    case NOTIFY_HEAD_REMOVED:
    // Both codes carry a single int, kept in value.
    case NOTIFY_MINUTES_LEFT: out.AppendInt(notification.value); break;
    default: break;
  }
}

Notification ReceiveNotification(WireReader& in) {
  Notification notification;
  notification.code = in.Int();
  switch (notification.code) {
    case NOTIFY_ENTRIES_ADDED: notification.entries = ReceiveFileList(in); break;
    case NOTIFY_HEAD_REMOVED:
    case NOTIFY_MINUTES_LEFT: notification.value = in.Int(); break;
    default: break;
  }
  return notification;
}
