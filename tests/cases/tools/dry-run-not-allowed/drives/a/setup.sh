#!/bin/sh
touch OWNED
