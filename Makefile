# Wraps the CMake build: `make` builds build/kolu, `make test` builds and runs every test.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all kolu test deps demo bench sanitize clean

all: kolu

deps:
	@tools/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

kolu: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

test: kolu
	cd $(BUILD) && ctest --output-on-failure -j2

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DKOLU_SANITIZE=ON"

demo: kolu
	@examples/run-demo $(BUILD)/kolu

bench: kolu
	@bench/run-all $(BUILD)

clean:
	rm -rf build build-asan
