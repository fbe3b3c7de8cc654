// The library's Merkle–Damgård hashes with their types erased (md::Engine), for the keyed
// constructions that need their states: HMAC and PBKDF2 start every message from a keyed state
// computed once. Internal to the digest units; not part of the public surface.
#pragma once

#include "digest/internal/QZMerkleDamgard.h"

namespace qz {
class TQZ_Digest;
}

namespace qz::md {

const Engine& MD4Engine();
const Engine& MD5Engine();
const Engine& SHA1Engine();
const Engine& RIPEMD160Engine();
const Engine& SHA224Engine();
const Engine& SHA256Engine();
const Engine& SHA384Engine();
const Engine& SHA512Engine();

// The engine that computes what `digest` computes now (for an MDx component, the variant its
// ObjectID names); null for MD2, which is not built on this engine, and for classes foreign to
// the library.
const Engine* EngineOf(const TQZ_Digest& digest);

}  // namespace qz::md
