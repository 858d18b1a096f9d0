// The administration commands: the service list, ending a service, powering the machine off.
#include "protocol/Messages.h"
#include "protocol/Protocol.h"
#include "protocol/Wire.h"
#include "station/server/Jukebox.h"
#include "station/server/ProtocolServer.h"
#include "station/server/ServerContext.h"

void SendJukeboxInfo(int fd, CJukebox& s) {
  // The owner is copied from the notifier under its lock, so the record names whoever holds the
  // service now.
  const CClientNotifier::Owner owner = s.notifier->GetOwner();
  ServiceRecord record = s.Record();
  record.ownerHost = owner.host;
  record.ownerAddress = owner.address;
  WireBuffer out;
  AppendServiceRecord(out, record);
  out.Send(fd);
}

void AdminCommand(ServerContext& context, int32_t code, int fd) {
  switch (code) {
    case CMD_LIST_SERVICES: {
      // A snapshot, so the count sent first matches the records that follow even if services
      // change meanwhile.
      const std::vector<ServiceMap::Ptr> services = context.services.Snapshot();
      SendInt(fd, static_cast<int32_t>(services.size()));
      for (const ServiceMap::Ptr& service : services) SendJukeboxInfo(fd, *service);
      break;
    }
    case CMD_TERMINATE_SERVICE: {
      const int32_t k = ReceiveInt(fd);
      ServiceMap::Ptr removed = context.services.EraseAt(k);
      removed.reset();  // ends the service unless a connection still works with it
      SendInt(fd, 0);
      break;
    }
    case CMD_SHUTDOWN_MACHINE:
      // Without a powerOff hook the command does nothing and sends no reply.
      if (context.powerOff) context.powerOff();
      break;
    default:
      break;
  }
}
