# Thin wrapper over CMake: `make run` and `make test` are all a user needs.
# Each first installs the Debian packages it needs that are missing
# (tools/install-deps; INSTALL_DEPS=true skips that). CMAKE_FLAGS go to every
# configure: CI gives -DVANTREL_WERROR=ON.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
INSTALL_DEPS ?= tools/install-deps
CMAKE_FLAGS ?=
CONFIGURE   = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

.PHONY: all build run test test-soft sanitize bench fuzz clean install uninstall package windows \
        windows-test package-windows big-demo aarch64 aarch64-test package-aarch64

all: build

# $(call build-program,TREE,CONFIGURE): the program alone. A new tree is
# configured without the tests, so that running needs no test library; a
# tree that has them keeps them; CMAKE_FLAGS given configure it again.
define build-program
@if [ ! -f $(1)/CMakeCache.txt ]; then $(2) -DVANTREL_TESTS=OFF; \
 elif [ -n "$(CMAKE_FLAGS)" ]; then $(2); fi
cmake --build $(1) -j $(JOBS) --target vantrel
endef

# $(call test-tree,TREE,CONFIGURE): everything with the tests (configured
# again when the tree has none or CMAKE_FLAGS are given), run, and the
# reason of each one skipped (a failure with VANTREL_NO_SKIPS=1, as in CI).
define test-tree
@if [ -n "$(CMAKE_FLAGS)" ] || ! grep -qx 'VANTREL_TESTS:BOOL=ON' $(1)/CMakeCache.txt 2>/dev/null; \
 then $(2) -DVANTREL_TESTS=ON; fi
cmake --build $(1) -j $(JOBS)
ctest --test-dir $(1) --output-on-failure -j $(JOBS)
@tests/report_skips.sh $(1)
endef

build:
	$(call build-program,$(BUILD),$(CONFIGURE))

run:
	@$(INSTALL_DEPS) build
	@$(MAKE) --no-print-directory build
	@./tools/run-demo $(BUILD)

test:
	@$(INSTALL_DEPS) build test
	$(call test-tree,$(BUILD),$(CONFIGURE))

# Every test again with the software extended arithmetic (the one of
# machines without an x87 unit) in place of the x87 unit's: same digits.
SOFT_BUILD ?= build-soft
test-soft:
	@$(INSTALL_DEPS) build test
	$(call test-tree,$(SOFT_BUILD),cmake -S . -B $(SOFT_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVANTREL_SOFT_EXTENDED=ON $(CMAKE_FLAGS))

# Leaks are reported too: every test ends with its memory freed.
sanitize:
	@$(INSTALL_DEPS) build test
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)
	@tests/report_skips.sh $(SAN_BUILD)

bench:
	@$(INSTALL_DEPS) build bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCH=ON -DVANTREL_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bench/run-all $(BENCH_BUILD)

# A synthetic database of today's size, for trying the speed:
# BIG_DEMO_RECORDS records (default 1.5 million, about 400 MB) in
# $(BUILD)/big-demo/astorb.dat, in a few seconds; no benchmark library needed.
BIG_DEMO_RECORDS ?= 1500000
big-demo:
	@$(INSTALL_DEPS) build
	@$(MAKE) --no-print-directory build
	cmake --build $(BUILD) -j $(JOBS) --target generate_astorb_tool
	@tools/big-demo $(BUILD) $(BIG_DEMO_RECORDS)

# `make install PREFIX=/opt/vantrel`; DESTDIR stages it for a packager.
# `make uninstall` with the same PREFIX and DESTDIR removes the files that
# install put there, as CMake's install manifest lists them, and no others.
PREFIX ?= /usr/local

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip
	@tools/installed-files keep "$(BUILD)" "$(DESTDIR)" "$(PREFIX)"

uninstall:
	@tools/installed-files remove "$(BUILD)" "$(DESTDIR)" "$(PREFIX)"

# vantrel_<version>_<arch>.deb in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

# The Windows build in $(WIN_BUILD): vantrel.exe cross-compiled with
# MinGW-w64 and linked statically (nothing to put beside it); its tests run
# under Wine; the zip for Windows users.
WIN_BUILD     ?= build-windows
WIN_CONFIGURE  = cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
                   -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

windows:
	@$(INSTALL_DEPS) build windows
	$(call build-program,$(WIN_BUILD),$(WIN_CONFIGURE))

windows-test:
	@$(INSTALL_DEPS) build test windows
	$(call test-tree,$(WIN_BUILD),$(WIN_CONFIGURE))

# vantrel-<version>-windows-x86_64.zip in $(WIN_BUILD).
package-windows: windows
	@$(INSTALL_DEPS) package
	cmake --build $(WIN_BUILD) --target package-windows

# The aarch64 build in $(ARM_BUILD) (a Raspberry Pi 4 or 5 with a 64-bit
# system, an ARM server): cross-compiled with Debian's g++-aarch64-linux-gnu
# against the arm64 libraries, with the software extended arithmetic; its
# tests run under qemu-user; vantrel_<version>_arm64.deb.
ARM_BUILD     ?= build-aarch64
ARM_CONFIGURE  = cmake -S . -B $(ARM_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
                   -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

aarch64:
	@$(INSTALL_DEPS) build aarch64
	$(call build-program,$(ARM_BUILD),$(ARM_CONFIGURE))

aarch64-test:
	@$(INSTALL_DEPS) build test aarch64 aarch64-test
	$(call test-tree,$(ARM_BUILD),$(ARM_CONFIGURE))

# vantrel_<version>_arm64.deb in $(ARM_BUILD).
package-aarch64: aarch64
	@$(INSTALL_DEPS) package
	cd $(ARM_BUILD) && cpack -G DEB

# Every libFuzzer harness for FUZZ_SECONDS each (clang, ASan + UBSan).
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 300
fuzz:
	@$(INSTALL_DEPS) build fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	tests/fuzz/run-all $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(WIN_BUILD) $(SOFT_BUILD) \
	  $(ARM_BUILD)
