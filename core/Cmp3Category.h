#pragma once
// The category tree: named main categories (id 0..255) with named sub categories (id 0..31).
#include <string>

#include "core/PtrArray.h"

class Cmp3SubCategory {
public:
  Cmp3SubCategory(const char* name, int id) : name(name ? name : ""), id(id) {}

  std::string name;
  int id;  // bit number in a sub mask
};

class Cmp3MainCategory {
public:
  Cmp3MainCategory(const char* name, int id) : name(name ? name : ""), id(id), subCategories(1024) {}
  Cmp3MainCategory(const Cmp3MainCategory&) = delete;
  Cmp3MainCategory& operator=(const Cmp3MainCategory&) = delete;

  std::string name;
  int id;
  PtrArray<Cmp3SubCategory> subCategories;
};
