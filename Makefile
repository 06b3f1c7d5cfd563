# Wraps the CMake build: `make` builds build/kolu, `make test` builds and runs every test.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# WERROR=ON fails the build on any compiler warning (CI sets it).
WERROR ?= OFF
# The C++ sources that clang-format and clang-tidy look at.
SOURCES = $(shell find src bench fuzz tests -name '*.cc' -o -name '*.h' | sort)

.PHONY: all kolu test deps demo demo-set bench sanitize fuzz format format-check tidy layers clean FORCE

all: kolu

deps:
	@tools/install-deps

# The build folder is configured again whenever the settings it was made with change.
$(BUILD)/cmake-settings: FORCE
	@mkdir -p $(BUILD)
	@echo '$(CMAKE_FLAGS) -DKOLU_WERROR=$(WERROR)' | cmp -s - $@ || echo '$(CMAKE_FLAGS) -DKOLU_WERROR=$(WERROR)' >$@

$(BUILD)/build.ninja: $(BUILD)/cmake-settings | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DKOLU_WERROR=$(WERROR)
	@touch $@

kolu: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

test: kolu
	cd $(BUILD) && ctest --output-on-failure -j2

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DKOLU_SANITIZE=ON"

# The Debian package: $(BUILD)/kolu_VERSION_ARCH.deb (install it with apt install ./$(BUILD)/kolu_*.deb).
deb: kolu
	cd $(BUILD) && cpack -G DEB

demo: kolu
	@examples/run-demo $(BUILD)/kolu

# The two-floppy sample, from its INSTALL.BAT with no names (examples/run-set).
demo-set: kolu
	@examples/run-set $(BUILD)/kolu $(BUILD)/kolu-image

bench: kolu
	@bench/run-all $(BUILD)

# The fuzzers, built with clang and libFuzzer, each for KOLU_FUZZ_SECONDS (60) seconds.
fuzz: deps
	@tools/fuzz

# Lays out every C++ source as .clang-format says.
format:
	@tools/need clang-format clang-format
	clang-format -i $(SOURCES)

# Fails, naming the places, when a source is not laid out as `make format` would.
format-check:
	@tools/need clang-format clang-format
	clang-format --dry-run --Werror $(SOURCES)

# The checks of .clang-tidy over src/, with the build's compile commands, on every core.
tidy: $(BUILD)/build.ninja
	@tools/need run-clang-tidy clang-tidy
	run-clang-tidy -p $(BUILD) -quiet '^$(CURDIR)/src/.*\.cc$$'

# Fails, naming the file and line, on an include that points up the layers of docs/hacking.md
# or closes a cycle.
layers:
	@tools/check-layers

# Removes every build folder: build, build-asan, build-fuzz and any other build-*.
clean:
	rm -rf build build-* $(filter-out build build-%,$(BUILD))
