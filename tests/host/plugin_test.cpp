// A plugin is looked at before the loader maps it: a file cut short would
// fault the process on its first touch of a page past the end.
#include "host/install/plugin.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/scratch_folder.h"

namespace {

// A small library image as the linker lays one out: the ELF header, two
// program headers, two loaded segments, then the section header table.
constexpr uint64_t first_segment = 0x100, second_segment = 0x300, segment_bytes = 0x180;
constexpr uint64_t section_table = 0x500;
constexpr uint16_t section_count = 3;
constexpr uint64_t image_bytes = section_table + section_count * sizeof(Elf64_Shdr);

std::vector<char> library_image() {
  std::vector<char> image(image_bytes, '\0');
  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_DYN;
  header.e_machine = EM_X86_64;
  header.e_version = EV_CURRENT;
  header.e_phoff = sizeof header;
  header.e_phentsize = sizeof(Elf64_Phdr);
  header.e_phnum = 2;
  header.e_shoff = section_table;
  header.e_shentsize = sizeof(Elf64_Shdr);
  header.e_shnum = section_count;
  std::memcpy(image.data(), &header, sizeof header);
  uint64_t at = header.e_phoff;
  for (const uint64_t offset : {first_segment, second_segment}) {
    Elf64_Phdr segment{};
    segment.p_type = PT_LOAD;
    segment.p_offset = offset;
    segment.p_vaddr = offset;
    segment.p_filesz = segment_bytes;
    segment.p_memsz = segment_bytes * 2;  // the part past the file is zeroed, not read
    std::memcpy(image.data() + at, &segment, sizeof segment);
    at += sizeof segment;
  }
  return image;
}

void write_file(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(PluginFileTest, ALibraryCutShortIsFoundBeforeItIsLoaded) {
  struct Case {
    const char* name;
    uint64_t kept;     // bytes of the image left
    const char* says;  // in the fault, or null for none
  };
  const Case cases[] = {
      {"whole", image_bytes, nullptr},
      {"a byte of the section header table missing", image_bytes - 1, "section header table"},
      {"cut between the segments and the section headers", second_segment + segment_bytes,
       "section header table"},
      {"cut inside the second segment", second_segment + 0x10, "loaded segment"},
      {"cut at the start of the first segment", first_segment, "loaded segment"},
      {"cut inside the program headers", sizeof(Elf64_Ehdr) + sizeof(Elf64_Phdr) / 2,
       "program header table"},
  };
  testing_support::ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> image = library_image();
    image.resize(c.kept);
    write_file(folder.file("libx.so"), image);
    const std::string fault = host::plugin_file_fault(folder.file("libx.so"));
    if (!c.says) {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault.find("cut short at " + std::to_string(c.kept) + " bytes"), std::string::npos)
          << fault;
      EXPECT_NE(fault.find(c.says), std::string::npos) << fault;
    }
  }
}

// Headers whose numbers point anywhere are refused, not followed: a size
// that wraps round must not pass for one inside the file.
TEST(PluginFileTest, HeadersThatPointPastTheFileOrWrapAreRefused) {
  struct Case {
    const char* name;
    void (*damage)(Elf64_Ehdr& header, Elf64_Phdr& first);
  };
  const Case cases[] = {
      {"segment size that wraps", [](Elf64_Ehdr&, Elf64_Phdr& first) { first.p_filesz = ~0ull; }},
      {"segment offset past the end",
       [](Elf64_Ehdr&, Elf64_Phdr& first) { first.p_offset = ~0ull; }},
      {"program headers past the end",
       [](Elf64_Ehdr& header, Elf64_Phdr&) { header.e_phoff = ~0ull; }},
      {"section headers past the end",
       [](Elf64_Ehdr& header, Elf64_Phdr&) { header.e_shoff = 1ull << 62; }},
      {"program headers of another size",
       [](Elf64_Ehdr& header, Elf64_Phdr&) { header.e_phentsize = 1; }},
  };
  testing_support::ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> image = library_image();
    Elf64_Ehdr header;
    Elf64_Phdr first;
    std::memcpy(&header, image.data(), sizeof header);
    std::memcpy(&first, image.data() + sizeof header, sizeof first);
    c.damage(header, first);
    std::memcpy(image.data(), &header, sizeof header);
    std::memcpy(image.data() + sizeof header, &first, sizeof first);
    write_file(folder.file("libx.so"), image);
    EXPECT_NE(host::plugin_file_fault(folder.file("libx.so")), "");
  }
}

// What is not a library at all is the loader's to name, with its own words.
TEST(PluginFileTest, WhatIsNoLibraryOfThisKindIsLeftToTheLoader) {
  testing_support::ScratchFolder folder;
  std::vector<char> other_class = library_image();
  other_class[EI_CLASS] = ELFCLASS32;
  const std::vector<std::vector<char>> files = {
      {}, {'\x7f', 'E', 'L'}, std::vector<char>(4096, 'x'), other_class};
  for (const std::vector<char>& bytes : files) {
    write_file(folder.file("libx.so"), bytes);
    EXPECT_EQ(host::plugin_file_fault(folder.file("libx.so")), "") << bytes.size();
  }
  EXPECT_EQ(host::plugin_file_fault(folder.file("missing.so")), "");
  EXPECT_EQ(host::plugin_file_fault(folder.path().string()), "");
}

}  // namespace
