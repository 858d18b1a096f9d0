#pragma once
// The typed reader and writer of the database files over a buffered runtime file: little-endian
// integers written byte by byte, strings with a 16-bit length, text lines. Every failed open,
// read or write throws Exception, so the format code never tests a result.
#include <cstdint>
#include <cstdio>
#include <string>

class Stream {
public:
  // mode as for fopen ("rb", "wb", "r", "w"). A mode without 'b' is text mode: WriteLine then ends
  // lines with CR LF, so text files are the same as those written on Windows. Only a regular
  // file is opened for reading: a FIFO or a device would block or never end (ERR_FILE_OPEN).
  Stream(const std::string& path, const char* mode);
  // A descriptor of the caller, which stays the caller's (the stream works on a duplicate);
  // path names the file in messages.
  Stream(int fd, const std::string& path, const char* mode);
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  // Closes the file without reporting; a writer that must know calls Close first.
  virtual ~Stream();

  // True when there is no file or a read has met the end of the file.
  virtual bool Eof();

  virtual void Write(const void* buffer, int length);
  virtual void WriteByte(uint8_t value);
  virtual void WriteShort(uint16_t value);
  virtual void WriteLong(int32_t value);
  virtual void WriteInt(int32_t value);
  virtual void WriteULong(uint32_t value);
  // A 16-bit length, then the bytes; null is the empty string. Longer than 65535 bytes: ERR_FILE_WRITE.
  virtual void WriteString(const char* text);
  virtual void WriteLine(const char* text);

  virtual void Read(void* buffer, int length);
  virtual uint8_t ReadByte();
  virtual uint16_t ReadShort();
  virtual int32_t ReadLong();
  virtual int32_t ReadInt();
  virtual uint32_t ReadULong();
  // A string record in a malloc'ed, zero-terminated buffer (free it with free); null for length 0.
  virtual char* ReadString();
  // One line of at most size - 1 bytes without its line end (LF, CR LF or a lone CR); null at the
  // end of the file, with the buffer untouched. A longer line continues in the next call.
  virtual char* ReadLine(char* buffer, int size);

  // The same records for std::string; the text may hold any bytes.
  void WriteString(const std::string& text);
  std::string ReadStdString();

  // For a safe save: push the buffered bytes to the kernel (Flush), to the disk (Sync), and close
  // reporting every failure (Close). Each throws ERR_FILE_WRITE on failure, with the system's
  // reason after the file, as every failed write does.
  void Flush();
  void Sync();
  void Close();

  const std::string& GetPath() const { return path; }
  // The open file's descriptor (-1 without one); it stays the stream's.
  int Descriptor() const { return file ? fileno(file) : -1; }
  // The size of the open file (not of whatever the path names now). Failure: ERR_FILE_READ.
  long long Size() const;

private:
  [[noreturn]] void Fail(int code) const;
  // ERR_FILE_WRITE after a failed call of the system: the detail adds errno's text.
  [[noreturn]] void FailWrite() const;

  FILE* file = nullptr;
  std::string path;
  bool textMode = false;
};
