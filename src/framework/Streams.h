// Byte streams: the abstract stream, memory streams and file streams.
#pragma once

#include <cstdint>
#include <string>

#include "framework/Classes.h"

namespace qz {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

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
  std::string ReadRest();

  // Copies `Count` bytes from the source's current position; a count of 0 copies the whole
  // source from its start. Returns the number of bytes copied.
  int64_t CopyFrom(TStream& Source, int64_t Count);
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
  // Replaces the content with the source's whole content (from its start).
  void LoadFromStream(TStream& Source);
  void LoadFromFile(const std::string& FileName);
  void SaveToStream(TStream& Dest) const;
  void SaveToFile(const std::string& FileName) const;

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

// The whole content of a file, and writing a whole file (created or truncated).
std::string LoadFileToString(const std::string& FileName);
void SaveStringToFile(const std::string& FileName, const std::string& Data);

}  // namespace qz
