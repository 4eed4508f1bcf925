"""The mivora wheels, one per platform, each holding the library of its platform.

Run by scripts/package.sh in a staging copy of this folder that holds LICENSE and
the library (mivora/Mivora.dll or mivora/libMivora.so):
    python3 setup.py bdist_wheel --plat-name PLATFORM --dist-dir DIR
with MIVORA_WHEEL_VERSION set to the version.
"""
import os

from setuptools import setup
from setuptools.dist import Distribution
from wheel.bdist_wheel import bdist_wheel


class LibraryWheel(bdist_wheel):
    """py3-none-<platform>: any Python 3, no Python ABI (ctypes), one platform's library."""

    def finalize_options(self):
        super().finalize_options()
        self.root_is_pure = False

    def get_tag(self):
        return "py3", "none", self.plat_name.replace("-", "_")


class LibraryDistribution(Distribution):
    def has_ext_modules(self):
        return True  # the library makes the wheel platform-specific


with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "README.md"), encoding="utf-8") as readme:
    long_description = readme.read()

setup(
    name="mivora",
    version=os.environ["MIVORA_WHEEL_VERSION"],
    description="Sends one SMS through the Talviren web SMS gateway with Mivora.dll",
    long_description=long_description,
    long_description_content_type="text/markdown",
    author="the Mivora authors",
    license="MIT",
    license_files=["LICENSE"],
    classifiers=[
        "License :: OSI Approved :: MIT License",
        "Programming Language :: Python :: 3",
        "Operating System :: Microsoft :: Windows",
        "Operating System :: POSIX :: Linux",
    ],
    python_requires=">=3.6",
    packages=["mivora"],
    package_data={"mivora": ["Mivora.dll", "libMivora.so"]},
    distclass=LibraryDistribution,
    cmdclass={"bdist_wheel": LibraryWheel},
    zip_safe=False,
)
