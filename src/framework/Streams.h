// Byte streams: the abstract stream, memory streams and file streams.
#pragma once

#include <cstdint>
#include <string>

#include "framework/Classes.h"

namespace qz {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// The permission bits of a file written whole (TAtomicFileStream): Shared, an existing target's
// bits or 0666 less the umask for a new file; Private, 0600 whatever the target had (key
// files); PrivateIfNew, an existing target's bits but 0600 for a new file (data secret by
// nature, such as a decrypted file, where the caller chose no mode).
enum class TFileRights { Shared, Private, PrivateIfNew };

// A sequence of bytes with a position: Read, Write and Seek, and on top of them ReadBuffer and
// WriteBuffer (which raise when not everything moves), Size, Position and CopyFrom.
class TStream : public TObject {
 public:
  // Reads up to `Count` bytes; returns how many were read (0 at the end).
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  // Writes `Count` bytes; returns how many were written.
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  int64_t GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
  virtual int64_t GetSize();
  virtual void SetSize(int64_t NewSize);

  // Exactly `Count` bytes, or EReadError / EWriteError.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  void WriteString(const std::string& s) { WriteBuffer(s.data(), static_cast<int64_t>(s.size())); }
  // The bytes from the current position to the end.
  // `Secret`: the content leaves no copy of itself in memory released on the way.
  std::string ReadRest(bool Secret = false);

  // Copies `Count` bytes from the source's current position; a count of 0 copies the whole
  // source from its start. Returns the number of bytes copied.
  int64_t CopyFrom(TStream& Source, int64_t Count);

 private:
  std::string ReadRestWiped();
};

// A stream over a growable block of memory that it owns.
class TMemoryStream final : public TStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return size_; }
  // Grows or shrinks the content; new bytes are not initialised. The position is kept, but not
  // beyond the new end.
  void SetSize(int64_t NewSize) override;

  uint8_t* Memory() { return data_; }
  const uint8_t* Memory() const { return data_; }
  int64_t Size() const { return size_; }
  std::string ToString() const { return std::string(reinterpret_cast<const char*>(data_), static_cast<size_t>(size_)); }

  void Clear();
  // Clear, then SetSize(NewSize): NewSize bytes, not initialised, at position 0. Inline, for a
  // result replaced at every call.
  uint8_t* Renew(int64_t NewSize) {
    if (NewSize < 0 || NewSize > capacity_) SetSize(NewSize);
    size_ = NewSize;
    pos_ = 0;
    return data_;
  }
  // Replaces the content with the source's whole content (from its start).
  void LoadFromStream(TStream& Source);
  void LoadFromFile(const std::string& FileName);
  void SaveToStream(TStream& Dest) const;
  void SaveToFile(const std::string& FileName, TFileRights Rights = TFileRights::Shared) const;

 private:
  void Reserve(int64_t capacity);

  uint8_t* data_ = nullptr;
  int64_t size_ = 0;
  int64_t capacity_ = 0;
  int64_t pos_ = 0;
};

enum TFileMode : uint32_t {
  fmOpenRead = 0,
  fmOpenWrite = 1,
  fmOpenReadWrite = 2,
  fmCreate = 0xFF00,  // create, or truncate once opened
};

// A stream over an open file. Opening raises EFOpenError (EFCreateError for fmCreate).
class TFileStream final : public TStream {
 public:
  // `Rights` are the permission bits of a file that fmCreate creates (before the umask); an
  // existing file keeps its own.
  TFileStream(const std::string& FileName, uint32_t Mode, uint32_t Rights = 0666);
  ~TFileStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  const std::string& FileName() const { return name_; }

 private:
  std::string name_;
  int fd_ = -1;
};

// A file replaced whole, never overwritten in place: the bytes go to a temporary file in the
// target's directory, and Commit() flushes it to the disk and renames it over the target, so
// that a reader sees either the old file or the complete new one. Destroyed without a
// successful Commit(), the temporary file is removed and the target is left as it was (a failed
// write, an exception, a full disk).
//
// The new file has mode 0600 when `Secret` (whatever the target had); otherwise the existing
// target's permission bits, or 0666 less the umask for a new file; the owner of an existing
// target is kept where the caller may set it. The temporary file is readable by its owner only
// until Commit() gives it that mode just before the rename, so a process killed half-way leaves
// no partial content that others may read. A symbolic link is followed,
// so the file it names is replaced and the link stays. A target that exists and is not a
// regular file (a terminal, /dev/null, a pipe) cannot be replaced; it is written directly.
// A target that exists but may not be written raises EFCreateError, as truncating it would.
// Every failure raises EFCreateError (creating) or EWriteError (writing, flushing, renaming),
// with the path and the system's reason.
//
// `Rights` (TFileRights) chooses among these: Shared is the rule above without `Secret`,
// Private the rule with it.

class TAtomicFileStream final : public TStream {
 public:
  explicit TAtomicFileStream(const std::string& FileName, bool Secret = false)
      : TAtomicFileStream(FileName, Secret ? TFileRights::Private : TFileRights::Shared) {}
  TAtomicFileStream(const std::string& FileName, TFileRights Rights);
  ~TAtomicFileStream() override;
  TAtomicFileStream(const TAtomicFileStream&) = delete;
  TAtomicFileStream& operator=(const TAtomicFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;

  // Makes the written bytes the target's content; afterwards the stream takes no more writes.
  void Commit();
  // Removes the temporary file now, leaving the target unchanged (as the destructor does).
  void Discard();

  const std::string& FileName() const { return name_; }
  // The temporary file being written ("" when the target is written directly, or once the
  // stream is committed or discarded). A program that must clean up on a signal can keep it.
  const std::string& TempName() const { return temp_; }

 private:
  std::string name_;    // the target as given
  std::string target_;  // the file that is replaced (the link followed)
  std::string temp_;
  int fd_ = -1;
  unsigned mode_ = 0600;  // the permission bits the target gets at Commit()
  bool direct_ = false;
};

// The whole content of a file, and writing a whole file (replaced as TAtomicFileStream does).
// A `Secret` content leaves no copy of itself in memory released on the way.
std::string LoadFileToString(const std::string& FileName, bool Secret = false);
void SaveStringToFile(const std::string& FileName, const std::string& Data, bool Secret = false);

}  // namespace qz
