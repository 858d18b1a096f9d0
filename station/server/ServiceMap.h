#pragma once
// The server's services by name, in bytewise name order. The map holds one reference to each
// service; a connection that works with a service holds another, so a service taken out of the
// map lives on until the last thread using it lets go.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CJukebox;

class ServiceMap {
public:
  using Ptr = std::shared_ptr<CJukebox>;

  // The service of that name, or null.
  Ptr Find(const std::string& name) const;
  // The service of that name; made by `create` and inserted when there is none and fewer than
  // `limit` services exist (null otherwise).
  Ptr FindOrCreate(const std::string& name, const std::function<Ptr()>& create, size_t limit);
  // Takes the entry out when it still holds this very service (a newer one of the same name stays).
  Ptr Erase(const std::string& name, const Ptr& service);
  // Takes out the service k steps from the first one (k <= 0: the first); null when there is none.
  Ptr EraseAt(int k);
  // Every service in name order.
  std::vector<Ptr> Snapshot() const;
  // Takes every service out.
  std::vector<Ptr> Clear();
  size_t Size() const;

private:
  mutable std::mutex mutex;
  std::map<std::string, Ptr> services;
};
