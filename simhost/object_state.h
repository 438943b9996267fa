#pragma once
// Host-side bookkeeping behind every host object (private to the host).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "simhost/runtime.h"

namespace simhost {

enum ObjectKind : int {
  kPluginInstance,  // an object of a plug-in class
  kHostInstance,    // an object of a host class (exceptions and the like)
  kArray,
  kPicture,
  kMemoryBlock,
  kFolderItem,
  kGraphics,
};

constexpr Word kObjectMagic = 0x4F424A31;  // "OBJ1"
constexpr Word kStringMagic = 0x53545231;  // "STR1"

struct ObjectState {
  int kind = kHostInstance;
  const ClassInfo* cls = nullptr;  // plug-in class, or null
  std::string hostClass;           // host class name
  bool dead = false;               // destroyed; memory kept until teardown
  std::map<std::string, Value> props;
  std::map<Word, void*> handlers;  // event token -> handler

  // arrays
  int elementType = 0;
  std::size_t elementSize = 4;
  std::int64_t count = 0;
  std::vector<unsigned char> elements;

  // pictures
  int width = 0, height = 0;
  bool alpha = false;
  std::vector<std::uint32_t> pixels;
  Object* mask = nullptr;
  int cacheClears = 0;
  int drawCalls = 0;  // DrawPicture calls that drew into this picture
  bool descriptionLocked = false;
  std::vector<std::uint32_t*> rows;
  std::vector<unsigned char> bitmapRecord;
  Object* owner = nullptr;  // graphics: the picture it draws into
  void* cairoContext = nullptr;
  void* cairoSurface = nullptr;

  // memory blocks
  std::vector<unsigned char> block;
  void* external = nullptr;

  // folder items
  std::string path;
};

inline ObjectState& StateOf(Object* object) { return *object->state; }

// Gives back what a picture holds outside the host's bookkeeping.
void ReleasePictureResources(ObjectState& state);

}  // namespace simhost
