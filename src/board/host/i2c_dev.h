// The I2C bus "/dev/i2c-1" on the host, with the accessory authentication chip at address
// 0x11. I2C_SLAVE selects 0x11 only (any other address: ENXIO). I2C_RDWR takes write messages
// of one register byte and read messages of up to 8 bytes from the selected chip (or the
// address in the message): a read answers the chip's registers from the chosen register on,
// taken from the board file "host/i2c-1-0x11" (its first 8 bytes; when the file is missing
// or shorter, the chip's usual answer 05 01 02 00 00 00 02 00 fills the rest). With
// TOLVIN_NO_I2C=1 the open fails (ENOENT).
#pragma once

// Claims "/dev/i2c-1" and reads TOLVIN_NO_I2C.
void I2C_DEV_vStart(void);
// Test seam: reads TOLVIN_NO_I2C again.
void I2C_DEV_vReadSettings(void);
