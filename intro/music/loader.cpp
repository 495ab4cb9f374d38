#include "intro/music/loader.h"

#include "intro/music/gus_card.h"
#include "intro/music/module_signatures.h"
#include "pc/face.h"

namespace intro {

namespace {
constexpr uint8_t open_read_only = 0;
constexpr uint8_t seek_from_start = 0;
constexpr uint8_t seek_from_current = 1;

constexpr int layout_31_header_bytes = 1084;
constexpr int layout_15_header_bytes = 600;
constexpr int orders_offset_31 = 952;
constexpr int orders_offset_15 = 472;
constexpr int sample_headers_offset = 20;
constexpr int sample_header_bytes = 30;
constexpr int layout_15_samples = 15;
constexpr uint16_t full_volume_scale = 64;

// Within a sample header.
constexpr int length_field = 22;
constexpr int finetune_field = 24;
constexpr int volume_field = 25;
constexpr int loop_start_field = 26;
constexpr int loop_length_field = 28;

constexpr uint16_t empty_sample_words = 2;  // two words or fewer hold no sample
// The transfer buffer is 64 KB, and a sample's length is kept in 16 bits.
constexpr uint32_t largest_sample_bytes = 0xFFFE;
constexpr uint16_t transfer_buffer_paragraphs = 4096;
constexpr uint32_t segment_bytes = 0x10000;
constexpr uint16_t paragraphs_per_segment = 0x1000;
constexpr uint16_t largest_read = 0xFFFF;
constexpr uint16_t bytes_per_paragraph = 16;

constexpr uint8_t pan_table_4[] = {6, 9, 9, 6};
constexpr uint8_t pan_table_6[] = {6, 6, 9, 9, 9, 6};
constexpr uint8_t pan_table_8[] = {6, 6, 9, 9, 9, 9, 6, 6};

uint16_t big_endian_16(const uint8_t* bytes) {
  return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

uint8_t* header_buffer() {
  return face::far_pointer(
      static_cast<uint16_t>(face::program_prefix_segment() + header_buffer_paragraph), 0);
}

const ModuleSignature* find_signature(const uint8_t* header) {
  for (const ModuleSignature& signature : module_signatures) {
    bool same = true;
    for (int i = 0; i < module_signature_size; ++i)
      same = same && header[module_signature_offset + i] == signature.text[i];
    if (same) return &signature;
  }
  return nullptr;
}

void read_header(MusicPlayer& player, uint16_t bytes) {
  const uint16_t segment =
      static_cast<uint16_t>(face::program_prefix_segment() + header_buffer_paragraph);
  (void)face::dos_read_file(player.load.file_handle, segment, 0, bytes);
}

// Reads `bytes` from the file into the block at `segment`: each whole 64 KB
// as a read of 65535 bytes and one of a byte, then the rest in one read.
void read_block(uint16_t handle, uint16_t segment, uint32_t bytes) {
  while (bytes >= segment_bytes) {
    (void)face::dos_read_file(handle, segment, 0, largest_read);
    (void)face::dos_read_file(handle, segment, largest_read, 1);
    segment = static_cast<uint16_t>(segment + paragraphs_per_segment);
    bytes -= segment_bytes;
  }
  if (bytes != 0) (void)face::dos_read_file(handle, segment, 0, static_cast<uint16_t>(bytes));
}

void pass_over(uint16_t handle, uint32_t bytes) {
  if (bytes != 0) (void)face::dos_seek_file(handle, seek_from_current, static_cast<int32_t>(bytes));
}

// Uploads the sample's bytes from the transfer buffer to card memory at the
// cursor, one byte at a time, then its last byte once more.
void upload_sample(MusicPlayer& player, SampleSlot& slot) {
  const uint16_t base = player.gus_base_port;
  const uint8_t* data = face::far_pointer(player.load.transfer_buffer, 0);
  slot.dram_start = player.load.dram_cursor;
  gus_poke_bytes(base, slot.dram_start, data, slot.length);
  gus_poke(base, slot.dram_start + slot.length, data[slot.length - 1]);
  player.load.dram_cursor += static_cast<uint32_t>(slot.length) + 1;
}

// Reads one sample's data and header fields. A sample is kept to what the
// transfer buffer and the card's free memory hold (a sample and its extra
// copy of the last byte must fit below the card's end); what is cut off is
// passed over in the file, so the next sample is read from its own place.
void load_sample(MusicPlayer& player, const uint8_t* header, SampleSlot& slot) {
  const uint16_t handle = player.load.file_handle;
  const uint16_t words = big_endian_16(header + length_field);
  const uint32_t file_bytes = static_cast<uint32_t>(words) * 2;
  slot.length = 0;
  if (words > empty_sample_words) {
    const uint32_t room = card_memory_bytes - player.load.dram_cursor;
    const uint32_t fits = room == 0 ? 0 : room - 1;  // the copy of the last byte needs one
    uint32_t kept = file_bytes < largest_sample_bytes ? file_bytes : largest_sample_bytes;
    if (kept > fits) kept = fits;
    if (kept != 0) {
      slot.length = static_cast<uint16_t>(kept);
      (void)face::dos_read_file(handle, player.load.transfer_buffer, 0, slot.length);
      upload_sample(player, slot);
    }
    pass_over(handle, file_bytes - kept);
  } else {
    pass_over(handle, file_bytes);
  }
  slot.finetune = header[finetune_field];
  slot.volume = header[volume_field];
  uint16_t loop_start = big_endian_16(header + loop_start_field);
  uint16_t loop_length = big_endian_16(header + loop_length_field);
  if (player.module.has_31_samples) {
    loop_start = static_cast<uint16_t>(loop_start * 2);
    loop_length = static_cast<uint16_t>(loop_length * 2);
  }
  slot.loop_start = loop_start;
  // A loop that starts at or past the sample's end has nothing to loop: the
  // sample plays once.
  if (loop_start >= slot.length) {
    slot.loop_length = 0;
  } else if (static_cast<uint32_t>(loop_start) + loop_length > slot.length) {
    slot.loop_length = static_cast<uint16_t>(slot.length - loop_start);
  } else {
    slot.loop_length = loop_length;
  }
}

void set_pans(const MusicPlayer& player) {
  for (uint16_t voice = 0; voice < player.module.channel_count; ++voice) {
    gus_select_voice(player.gus_base_port, static_cast<uint8_t>(voice));
    gus_write8(player.gus_base_port, gus_reg::pan,
               pan_for_voice(player.module.channel_count, voice));
  }
}

// Patterns, then samples; returns the error code.
uint16_t load_contents(MusicPlayer& player, const uint8_t* header) {
  Module& module = player.module;
  const uint16_t handle = player.load.file_handle;
  uint16_t pattern_count = 0;
  for (uint8_t order : module.orders) {
    if (order >= pattern_count) pattern_count = static_cast<uint16_t>(order + 1);
  }
  const uint32_t pattern_bytes =
      static_cast<uint32_t>(pattern_count) * module.channel_count * rows_per_pattern * cell_bytes;
  const face::DosResult patterns =
      face::dos_allocate_memory(static_cast<uint16_t>(pattern_bytes / bytes_per_paragraph));
  if (patterns.carry) return load_error::memory_refused;
  module.pattern_block = patterns.ax;
  read_block(handle, module.pattern_block, pattern_bytes);

  const face::DosResult transfer = face::dos_allocate_memory(transfer_buffer_paragraphs);
  if (transfer.carry) return load_error::memory_refused;
  player.load.transfer_buffer = transfer.ax;
  player.load.dram_cursor = 0;
  const int sample_count = module.has_31_samples ? sample_slot_count : layout_15_samples;
  for (int i = 0; i < sample_count; ++i) {
    load_sample(player, header + sample_headers_offset + i * sample_header_bytes,
                module.samples[i]);
  }
  (void)face::dos_free_memory(player.load.transfer_buffer);
  return load_error::none;
}
}  // namespace

uint8_t pan_for_voice(uint16_t channel_count, uint16_t voice) {
  if (channel_count == 8) return pan_table_8[voice];
  if (channel_count == 6) return pan_table_6[voice];
  return pan_table_4[voice];
}

uint8_t load_module(MusicPlayer& player, const char* file_name) {
  Module& module = player.module;
  const face::DosResult opened = face::dos_open_file(file_name, open_read_only);
  if (opened.carry) {
    module.error_code = load_error::not_opened;
    return static_cast<uint8_t>(module.error_code);
  }
  player.load.file_handle = opened.ax;

  module.volume_scale = full_volume_scale;
  read_header(player, layout_31_header_bytes);
  const uint8_t* header = header_buffer();
  module.channel_count = 4;
  int orders_offset = orders_offset_31;
  if (const ModuleSignature* signature = find_signature(header)) {
    module.channel_count = signature->channel_count;
    module.volume_scale = signature->volume_scale;
    module.has_31_samples = 1;
  } else {
    (void)face::dos_seek_file(player.load.file_handle, seek_from_start, 0);
    read_header(player, layout_15_header_bytes);
    module.has_31_samples = 0;
    orders_offset = orders_offset_15;
  }
  // Song lengths past the order list's 128 entries play the whole list.
  const uint8_t song_length = header[orders_offset - 2];
  module.song_length = song_length > order_count ? static_cast<uint8_t>(order_count) : song_length;
  module.restart_position = header[orders_offset - 1];
  for (int i = 0; i < order_count; ++i) module.orders[i] = header[orders_offset + i];

  module.error_code = load_contents(player, header);
  set_pans(player);
  (void)face::dos_close_file(player.load.file_handle);
  return static_cast<uint8_t>(module.error_code);
}

void free_module(MusicPlayer& player) {
  (void)face::dos_free_memory(player.module.pattern_block);
  player.module.pattern_block = 0;
}

}  // namespace intro
