/*
 * Keeps named services behind one mutex that every method takes. Entries are handed out as shared
 * pointers, so a removed service lives on while a connection still holds it.
 */
#include "station/server/ServiceMap.h"

ServiceMap::Ptr ServiceMap::Find(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = services.find(name);
  return it != services.end() ? it->second : nullptr;
}

ServiceMap::Ptr ServiceMap::FindOrCreate(const std::string& name,
                                         const std::function<Ptr()>& create, size_t limit) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = services.find(name);
  if (it != services.end()) return it->second;
  // The limit only stops new names; an existing name is still found when the map is full.
  if (services.size() >= limit) return nullptr;
  // create runs under the lock, so two opens of one name at once make a single service.
  Ptr service = create();
  services.emplace(name, service);
  return service;
}

ServiceMap::Ptr ServiceMap::Erase(const std::string& name, const Ptr& service) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = services.find(name);
  // Removes only the very service the caller holds: if the name was erased and opened again
  // meanwhile, the newer service stays.
  if (it == services.end() || it->second != service) return nullptr;
  Ptr removed = std::move(it->second);
  services.erase(it);
  return removed;
}

ServiceMap::Ptr ServiceMap::EraseAt(int k) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = services.begin();
  // Walks k entries in the map's iteration order; a k past the end removes nothing.
  for (int i = 0; i < k && it != services.end(); ++i) ++it;
  if (it == services.end()) return nullptr;
  Ptr removed = std::move(it->second);
  services.erase(it);
  return removed;
}

std::vector<ServiceMap::Ptr> ServiceMap::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<Ptr> all;
  all.reserve(services.size());
  for (const auto& entry : services) all.push_back(entry.second);
  return all;
}

std::vector<ServiceMap::Ptr> ServiceMap::Clear() {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<Ptr> all;
  for (auto& entry : services) all.push_back(std::move(entry.second));
  services.clear();
  return all;
}

size_t ServiceMap::Size() const {
  std::lock_guard<std::mutex> lock(mutex);
  return services.size();
}
